// A real server over a fresh data folder, seeded with an organisation and three members.
#pragma once

#include "rules/iso_week.h"
#include "store/store.h"
#include "store/value_codec.h"
#include "support/server_process.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace quorvel::testing {

// A valid check-in of the current week for `uid`, as the client writes it.
inline std::string checkin_write(const std::string& uid, const std::string& precondition = "") {
  // Hours since the epoch divided by 24 with integer division give whole UTC days: 49 hours make
  // day 2.
  const auto days = std::chrono::duration_cast<std::chrono::hours>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count() /
                    24;
  const auto week = rules::iso_week_of_day(days);
  // Member and week together form the id, for instance u1_2020-W01, so a second check-in in the
  // same week lands on the same document.
  const auto id = uid + "_" + week.key();
  // The values have to agree with each other and with the seed. The score is the mean of the
  // answers, (4 + 5 + 3 + 4 + 4) / 5 = 4, and "s1" is u1's seeded primaryServiceId. monday_of()
  // counts in days, hence the multiplication by 86400.
  nlohmann::json data{
      {"id", id},
      {"orgId", "o1"},
      {"userId", uid},
      {"weekKey", week.key()},
      {"year", week.year},
      {"week", week.week},
      {"weekStart",
       {{"$timestamp", {{"seconds", rules::monday_of(week) * 86400}, {"nanoseconds", 0}}}}},
      {"submittedAt", {{"$serverTimestamp", true}}},
      {"status", "working"},
      {"serviceId", "s1"},
      {"version", 1},
      {"answers",
       {{"charge", 4},
        {"collaboration", 5},
        {"management", 3},
        {"engagement", 4},
        {"clarteAutonomie", 4}}},
      {"score", 4.0}};
  nlohmann::json write{{"op", "set"}, {"path", "orgs/o1/checkins/" + id}, {"data", data}};
  // An empty string means no precondition; anything else must be valid JSON, because parse()
  // throws here.
  if (!precondition.empty()) write["precondition"] = nlohmann::json::parse(precondition);
  return write.dump();
}

// Gives each test its own folder, seed and server process, so tests cannot see each other's
// writes. The order in SetUp matters: the folder is seeded and the tokens are minted before the
// server starts on it.
class DocumentsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs apart, the test's name keeps the tests of one run apart.
    data_dir_ = std::filesystem::temp_directory_path() /
                ("quorvel-it-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by a crashed run with the same process id would otherwise mix its documents
    // into the seed.
    std::filesystem::remove_all(data_dir_);
    seed({
        R"({"op":"set","path":"orgs/o1","data":{"name":"Acme","isActive":true}})",
        R"({"op":"set","path":"orgs/o2","data":{"name":"Other"}})",
        R"({"op":"set","path":"orgs/o1/users/u1","data":{"pseudo":"Marie","role":"member","primaryServiceId":"s1","dovoVodir":10}})",
        R"({"op":"set","path":"orgs/o1/users/u2","data":{"pseudo":"Zoé","role":"member"}})",
        R"({"op":"set","path":"orgs/o1/users/u3","data":{"pseudo":"Bruno","role":"manager"}})",
        R"({"op":"set","path":"orgs/o1/wallets/u1","data":{"balance":10,"pendingCelebration":{"amount":80}}})",
        R"({"op":"set","path":"orgs/o1/users/u1/notifications/n1","data":{"isRead":false,"type":"mention_wall"}})",
        R"({"op":"set","path":"orgs/o1/users/u1/ledger/l1","data":{"amount":10}})",
    });
    token_u1_ = mint_token(data_dir_, "u1", "o1");
    token_u2_ = mint_token(data_dir_, "u2", "o1");
    // A member of the other organisation, for the tenancy tests; no profile is seeded for it.
    token_x_ = mint_token(data_dir_, "x", "o2");
    server_ =
        std::make_unique<ServerProcess>(std::vector<std::string>{"--data-dir", data_dir_.string()});
  }

  void TearDown() override {
    // The server goes first: its folder must not be removed while it may still be writing there.
    server_.reset();
    std::filesystem::remove_all(data_dir_);
  }

  // Trusted writes straight into the store, before the server starts.
  void seed(const std::vector<std::string>& writes) {
    // The store is local to this method, so it is released on return, before SetUp starts the
    // server on the same folder.
    auto store = store::open_sqlite_store({data_dir_});
    ASSERT_TRUE(store.ok());
    store::CommitRequest request;
    for (const auto& w : writes)
      request.writes.push_back(*store::decode_write(*store::parse_json(w)));
    ASSERT_TRUE((*store)->commit_and_wait(std::move(request)).ok());
  }

  // POST /v1/<name> with the token (empty: none); returns the status and the parsed answer.
  std::pair<int, nlohmann::json> call(const std::string& name, const std::string& body,
                                      const std::string& token) {
    std::vector<std::string> headers{"Content-Type: application/json"};
    // Without a token the header is left out altogether, which is how the tests make an anonymous
    // call.
    if (!token.empty()) headers.push_back("Authorization: Bearer " + token);
    auto answer = http_request(server_->port(), "POST", "/v1/" + name, body, headers);
    // With exceptions turned off, an answer that is not JSON gives a discarded value instead of
    // ending the test.
    return {answer.status, nlohmann::json::parse(answer.body, nullptr, false)};
  }

  // "ok" only means that there is no error member. A body that could not be parsed gives it too,
  // so tests of success compare the status as well.
  static std::string error_code(const nlohmann::json& answer) {
    if (!answer.is_object() || !answer.contains("error")) return "ok";
    return answer["error"]["code"].get<std::string>();
  }

  std::filesystem::path data_dir_;
  std::string token_u1_;
  std::string token_u2_;
  std::string token_x_;
  std::unique_ptr<ServerProcess> server_;
};

}  // namespace quorvel::testing
