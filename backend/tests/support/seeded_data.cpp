/*
 * Prepares a data folder for a test and fills it through a SQLite store that is closed again
 * before seed_documents returns. The small JSON helpers build a field update and reduce an answer
 * to one code.
 */
#include "support/seeded_data.h"

#include "store/store.h"
#include "store/write.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace quorvel::testing {

std::filesystem::path fresh_test_dir(std::string_view prefix) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = test != nullptr ? test->name() : "outside-a-test";
  auto dir = std::filesystem::temp_directory_path() /
             ("quorvel-" + std::string(prefix) + "-" + std::to_string(::getpid()) + "-" + name);
  // Clears what an earlier run with the same process id and test name left. The folder itself is
  // not created here.
  std::filesystem::remove_all(dir);
  return dir;
}

void seed_documents(const std::filesystem::path& data_dir, const SeedDocuments& documents) {
  auto store = store::open_sqlite_store({data_dir});
  // ASSERT_TRUE returns from this function only, so a caller that must stop on failure has to
  // check for it.
  ASSERT_TRUE(store.ok()) << store.status().message();
  store::CommitRequest request;
  for (const auto& [path, data] : documents) {
    auto write = store::decode_write({{"op", "set"}, {"path", path}, {"data", data}});
    ASSERT_TRUE(write.ok()) << path << ": " << write.status().message();
    request.writes.push_back(std::move(*write));
  }
  const auto committed = (*store)->commit_and_wait(std::move(request));
  ASSERT_TRUE(committed.ok()) << committed.status().message();
  (*store)->close();
}

nlohmann::json update_field(const nlohmann::json& path, const nlohmann::json& value) {
  return {{"path", path}, {"value", value}};
}

std::string error_code(const nlohmann::json& answer) {
  if (!answer.is_object()) return "not json";
  // {"error": {"code": "x"}} gives "x", and an error object without a code gives "unknown".
  return answer.contains("error") ? answer["error"].value("code", "unknown") : "ok";
}

}  // namespace quorvel::testing
