// Data folders for tests that start a real server: a fresh folder per test, documents written
// into its store before the server starts, and the error code of an answer.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::testing {

using SeedDocuments = std::vector<std::pair<std::string, nlohmann::json>>;

// An empty folder under the temporary directory named after `prefix`, the process and the
// running test, so that tests running side by side never share one.
std::filesystem::path fresh_test_dir(std::string_view prefix);

// Writes the documents (path, data) into the store of `data_dir` in one commit; the server must
// not be running. Fails the running test when the store refuses them.
void seed_documents(const std::filesystem::path& data_dir, const SeedDocuments& documents);

// One field of an update write: its path (segments) and its new value.
nlohmann::json update_field(const nlohmann::json& path, const nlohmann::json& value);

// "ok", or the error code of an API answer.
std::string error_code(const nlohmann::json& answer);

}  // namespace quorvel::testing
