// What only the SQLite engine does: partial expression indexes on its file, and the migration of
// the full indexes of earlier data folders. The cases every engine shares are in
// store_engine_test.cpp.
#include "common/sqlite.h"
#include "store/store.h"
#include "store/value_codec.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

namespace quorvel::store {
namespace {

namespace fs = std::filesystem;

class SqliteStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("quorvel-store-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    open();
  }
  void TearDown() override {
    store_.reset();
    fs::remove_all(dir_);
  }
  void open() {
    auto store = open_sqlite_store({dir_, {"userId"}});
    ASSERT_TRUE(store.ok());
    store_ = std::move(*store);
  }

  static Write write(const std::string& json) { return *decode_write(*parse_json(json)); }

  Result<CommitResult> commit(const std::vector<std::string>& writes) {
    CommitRequest request;
    for (const auto& w : writes) request.writes.push_back(write(w));
    return store_->commit_and_wait(std::move(request));
  }

  fs::path dir_;
  std::unique_ptr<Store> store_;
};

// Equality filters on the indexed fields read through partial indexes (documents without the
// field are not in them); a data folder made with the earlier full indexes is migrated on open.
TEST_F(SqliteStoreTest, IndexedFieldsUsePartialIndexesAndOldIndexesAreReplaced) {
  store_.reset();
  store_.reset();
  {
    quorvel::sqlite::Connection db(sqlite_store_file(dir_));
    db.exec(
        R"(CREATE INDEX documents_by_userId ON documents (collection, json_extract(data, '$."userId"')))");
  }
  open();
  std::vector<std::string> writes;
  writes.reserve(200);
  for (int i = 0; i < 200; ++i) {
    writes.push_back(R"({"op":"set","path":"orgs/o/checkins/c)" + std::to_string(i) +
                     R"(","data":{"userId":"u)" + std::to_string(i % 50) + R"("}})");
  }
  ASSERT_TRUE(commit(writes).ok());
  auto found = store_->query(*decode_query(*parse_json(
      R"({"collection":"orgs/o/checkins","where":[{"field":"userId","op":"in","value":["u1","u2"]}]})")));
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(found->size(), 8U);

  quorvel::sqlite::Connection db(sqlite_store_file(dir_));
  db.exec("ANALYZE");
  auto indexes = db.prepare(
      "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE '%userId' ORDER BY name");
  std::vector<std::string> names;
  while (indexes.step()) names.emplace_back(indexes.text_view(0));
  EXPECT_EQ(names, (std::vector<std::string>{"documents_with_userId"}));
  auto plan = db.prepare(
      R"(EXPLAIN QUERY PLAN SELECT id FROM documents WHERE collection = ?1 AND json_extract(data, '$."userId"') IN (?2, ?3))");
  std::string steps;
  while (plan.step()) steps += std::string(plan.text_view(3)) + "\n";
  EXPECT_NE(steps.find("documents_with_userId"), std::string::npos) << steps;
}

}  // namespace
}  // namespace quorvel::store
