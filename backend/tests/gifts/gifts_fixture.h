// A real server over a seeded organisation for the gift tests: Léa (u1, 50 ɱ), Marc (u2, 30 ɱ),
// Nora (u3, in service "north" under "sales"), an inactive member (u4), Paul (u5, 20 ɱ), and
// Zoé (x1) of another organisation. Requests go over HTTP with each member's token.
#pragma once

#include "support/server_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::testing {

class GiftsHttp : public ::testing::Test {
 protected:
  using json = nlohmann::json;

  void SetUp() override;
  void TearDown() override;

  // Documents written straight into the store (the server is stopped meanwhile when running).
  void seed(const std::vector<std::pair<std::string, json>>& documents);

  json call(const std::string& name, const json& body, const std::string& uid);
  // A callable: its result, or {"error": ...}.
  json function(const std::string& name, const json& data, const std::string& uid);
  static std::string code_of(const json& answer);
  static std::string message_of(const json& answer);

  std::string commit(const json& writes, const std::string& uid);
  std::string create(const std::string& path, const json& data, const std::string& uid);
  std::string update(const std::string& path, const json& fields, const std::string& uid);
  // The document's data (null when absent), and the answer's code.
  json data_at(const std::string& path, const std::string& uid);
  std::string read_code(const std::string& path, const std::string& uid);
  // Waits until `done` holds for the data read by `uid`; returns the last data.
  json await(const std::string& path, const std::string& uid,
             const std::function<bool(const json&)>& done);

  // Read as the member themselves: wallet balance, profile balance, ledger entries.
  std::int64_t balance(const std::string& uid);
  json ledger(const std::string& uid);
  json notifications(const std::string& uid);

  // A gift as the send dialog files it.
  static json gift_form(const std::string& sender, const std::string& receiver, std::int64_t amount,
                        const std::string& message = "Merci pour tout !");
  // A new pot as the creation page writes it, by Léa for Nora, open to the organisation.
  static json pot_form(std::int64_t deadline_seconds);

  std::filesystem::path data_dir_;
  std::map<std::string, std::string> tokens_;
  std::unique_ptr<ServerProcess> server_;
};

}  // namespace quorvel::testing
