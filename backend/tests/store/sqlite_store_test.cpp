// What only the SQLite engine does: the side table of index keys in its file, kept by every
// process writing to it, and the migration of the expression indexes of earlier data folders. The
// cases every engine shares are in store_engine_test.cpp.
#include "common/sqlite.h"
#include "store/store.h"
#include "store/value_codec.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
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

// The paths a query finds, sorted.
std::vector<std::string> found_paths(Store& store, const std::string& collection,
                                     const std::string& where) {
  auto found = store.query(*decode_query(
      *parse_json(R"({"collection":")" + collection + R"(","where":[)" + where + "]}")));
  EXPECT_TRUE(found.ok());
  std::vector<std::string> paths;
  if (!found.ok()) return paths;
  for (const auto& document : *found) paths.push_back(document.path);
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The rows of a single-column SQL query, as text.
std::vector<std::string> column(const fs::path& dir, const std::string& sql) {
  quorvel::sqlite::Connection db(sqlite_store_file(dir));
  auto statement = db.prepare(sql);
  std::vector<std::string> values;
  while (statement.step()) values.emplace_back(statement.text_view(0));
  return values;
}

// A data folder of earlier versions, whose fields were indexed by expressions on the JSON text
// (full documents_by_ indexes, then partial documents_with_ ones), is moved to the side table of
// keys on open: the old indexes go, every stored document is found by `==` and `in`.
TEST_F(SqliteStoreTest, ExpressionIndexesOfEarlierDataFoldersAreReplacedByKeys) {
  store_.reset();
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  {
    quorvel::sqlite::Connection db(sqlite_store_file(dir_));
    db.exec(R"sql(
CREATE TABLE documents (
  collection TEXT NOT NULL, id TEXT NOT NULL, data TEXT NOT NULL, create_time INTEGER NOT NULL,
  update_time INTEGER NOT NULL, version INTEGER NOT NULL, PRIMARY KEY (collection, id)
) WITHOUT ROWID;
CREATE INDEX documents_by_team ON documents (collection, json_extract(data, '$."team"'));
CREATE INDEX documents_with_userId ON documents (collection, json_extract(data, '$."userId"'))
  WHERE json_extract(data, '$."userId"') IS NOT NULL;
INSERT INTO documents VALUES
  ('orgs/o/checkins', 'a', '{"userId":"u1","team":"red","rank":2}', 1, 1, 1),
  ('orgs/o/checkins', 'b', '{"userId":"u2","team":"blue","rank":2.5}', 1, 1, 1),
  ('orgs/o/checkins', 'c', '{"userId":"u1","rank":{"$timestamp":{"seconds":1,"nanoseconds":0}}}', 1, 1, 1),
  ('orgs/p/checkins', 'a', '{"userId":"u1"}', 1, 1, 1);
)sql");
  }
  auto opened = open_sqlite_store({dir_, {"userId", "team", "rank"}});
  ASSERT_TRUE(opened.ok());
  store_ = std::move(*opened);

  const std::string checkins = "orgs/o/checkins";
  const struct {
    std::string where;
    std::vector<std::string> paths;
  } cases[] = {
      {R"({"field":"userId","op":"==","value":"u1"})", {"orgs/o/checkins/a", "orgs/o/checkins/c"}},
      {R"({"field":"userId","op":"in","value":["u2","u9"]})", {"orgs/o/checkins/b"}},
      {R"({"field":"team","op":"in","value":["red","blue"]})",
       {"orgs/o/checkins/a", "orgs/o/checkins/b"}},
      {R"({"field":"rank","op":"==","value":2.0})", {"orgs/o/checkins/a"}},
      {R"({"field":"rank","op":"in","value":[2.5,"2.5",true]})", {"orgs/o/checkins/b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(found_paths(*store_, checkins, c.where), c.paths) << c.where;
  }
  EXPECT_EQ(column(dir_,
                   "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = "
                   "'documents' ORDER BY name"),
            (std::vector<std::string>{"documents_in_time_createdAt"}));
  EXPECT_EQ(column(dir_, "SELECT field FROM keyed_fields ORDER BY field"),
            (std::vector<std::string>{"rank", "team", "userId"}));
}

// A write changes a document's keys when it changes an indexed field, and only then; a deleted
// document loses them.
TEST_F(SqliteStoreTest, KeysFollowTheWritesOfTheirDocuments) {
  const std::string path = "orgs/o/checkins/a";
  const struct {
    std::string name;
    std::string write;
    std::vector<std::string> finding;  // `userId` values that find the document afterwards
    std::vector<std::string> missing;  // and those that do not
    std::vector<std::string> keys;     // the document's keys afterwards
  } cases[] = {
      {"other field",
       R"("op":"set","merge":true,"data":{"score":8})",
       {R"("u1")"},
       {},
       {R"(s"u1")"}},
      {"new value",
       R"("op":"set","merge":true,"data":{"userId":"u2"})",
       {R"("u2")"},
       {R"("u1")"},
       {R"(s"u2")"}},
      {"new type",
       R"("op":"set","merge":true,"data":{"userId":1})",
       {"1", "1.0"},
       {R"("u1")", R"("1")"},
       {"n1"}},
      {"unkeyed value", R"("op":"set","merge":true,"data":{"userId":["u1"]})", {}, {R"("u1")"}, {}},
      {"field removed", R"("op":"set","data":{"score":8})", {}, {R"("u1")"}, {}},
      {"deleted", R"("op":"delete")", {}, {R"("u1")"}, {}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(
        commit({R"({"op":"set","path":")" + path + R"(","data":{"userId":"u1","score":1}})"}).ok());
    ASSERT_TRUE(commit({R"({"path":")" + path + R"(",)" + c.write + "}"}).ok()) << c.name;
    for (const auto& value : c.finding) {
      EXPECT_EQ(found_paths(*store_, "orgs/o/checkins",
                            R"({"field":"userId","op":"==","value":)" + value + "}"),
                (std::vector<std::string>{path}))
          << c.name << " " << value;
    }
    for (const auto& value : c.missing) {
      EXPECT_EQ(found_paths(*store_, "orgs/o/checkins",
                            R"({"field":"userId","op":"in","value":[)" + value + "]}"),
                std::vector<std::string>{})
          << c.name << " " << value;
    }
    EXPECT_EQ(column(dir_, "SELECT key FROM document_keys WHERE id = 'a'"), c.keys) << c.name;
  }
}

// The side table holds the keys of the fields the file was last opened with: a field indexed
// later is filled from the stored documents, one no longer indexed loses its keys. Another
// process writing to the file keeps the keys of the file's fields, whatever its own.
TEST_F(SqliteStoreTest, KeyedFieldsFollowTheIndexedFieldsOfTheLastOpening) {
  ASSERT_TRUE(
      commit({R"({"op":"set","path":"orgs/o/checkins/a","data":{"userId":"u1","team":"red"}})"})
          .ok());
  store_.reset();
  auto later = open_sqlite_store({dir_, {"team"}});
  ASSERT_TRUE(later.ok());
  store_ = std::move(*later);
  EXPECT_EQ(found_paths(*store_, "orgs/o/checkins", R"({"field":"team","op":"==","value":"red"})"),
            (std::vector<std::string>{"orgs/o/checkins/a"}));
  EXPECT_EQ(column(dir_, "SELECT DISTINCT field FROM document_keys"),
            (std::vector<std::string>{"team"}));

  // An older process still indexing userId only: it writes the team keys the file now holds, and
  // finds what the other one writes by userId without the keys it no longer has.
  auto older = open_sqlite_store({dir_, {"userId"}});
  ASSERT_TRUE(older.ok());
  auto other = open_sqlite_store({dir_, {"team"}});
  ASSERT_TRUE(other.ok());
  CommitRequest request;
  request.writes.push_back(
      write(R"({"op":"set","path":"orgs/o/checkins/b","data":{"userId":"u1","team":"blue"}})"));
  ASSERT_TRUE((*older)->commit_and_wait(std::move(request)).ok());
  EXPECT_EQ(found_paths(**other, "orgs/o/checkins", R"({"field":"team","op":"==","value":"blue"})"),
            (std::vector<std::string>{"orgs/o/checkins/b"}));
  EXPECT_EQ(found_paths(**older, "orgs/o/checkins", R"({"field":"userId","op":"==","value":"u1"})"),
            (std::vector<std::string>{"orgs/o/checkins/a", "orgs/o/checkins/b"}));
}

}  // namespace
}  // namespace quorvel::store
