// What only the PostgreSQL engine does: the keys of the indexed fields in their side table (kept
// in line with every write, filled in for a field indexed later, equal for values a filter finds
// equal), and its answer to a database it cannot reach.
#include "store/postgres/connection.h"
#include "store/store.h"
#include "store/store_engines.h"
#include "store/value_codec.h"
#include "support/postgres_cluster.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>

namespace quorvel::store {
namespace {

using nlohmann::json;

class PostgresStoreTest : public ::testing::Test {
 protected:
  static Result<CommitResult> commit(Store& store, const std::vector<json>& writes) {
    CommitRequest request;
    for (const auto& w : writes) request.writes.push_back(*decode_write(w));
    return store.commit_and_wait(std::move(request));
  }

  // The ids of `collection`'s documents whose `field` passes `op` against `value`, in id order.
  static std::vector<std::string> ids_where(Store& store, const std::string& field,
                                            const std::string& op, const json& value) {
    auto found = store.query(*decode_query(
        {{"collection", "c"}, {"where", {{{"field", field}, {"op", op}, {"value", value}}}}}));
    EXPECT_TRUE(found.ok()) << found.status().message();
    std::vector<std::string> ids;
    if (found.ok()) {
      for (const auto& document : *found) ids.emplace_back(document.id());
    }
    return ids;
  }

  engines::EngineStorage storage_{engines::Engine::kPostgres};
};

// Through the keys, a filter finds exactly what a full read of the collection finds, whatever the
// types: `k` is indexed, `plain` holds the same values and is not.
TEST_F(PostgresStoreTest, IndexedFiltersFindWhatAFullReadFinds) {
  auto store = storage_.open({"k"});
  ASSERT_TRUE(store.ok()) << store.status().message();
  const std::vector<json> values = {
      1,
      1.0,
      1.5,
      0,
      -0.0,
      "1",
      "a",
      std::string("nul\0byte", 8),
      true,
      false,
      9007199254740993LL,
      nullptr,
      json::array({1}),
      json::object({{"x", 1}}),
      json::object({{"$timestamp", {{"seconds", 1}, {"nanoseconds", 0}}}})};
  std::vector<json> writes;
  writes.reserve(values.size() + 1);
  for (std::size_t i = 0; i < values.size(); ++i) {
    writes.push_back({{"op", "set"},
                      {"path", "c/d" + std::to_string(i)},
                      {"data", {{"k", values[i]}, {"plain", values[i]}}}});
  }
  writes.push_back({{"op", "set"}, {"path", "c/none"}, {"data", json::object()}});
  ASSERT_TRUE(commit(**store, writes).ok());
  for (const auto& value : values) {
    EXPECT_EQ(ids_where(**store, "k", "==", value), ids_where(**store, "plain", "==", value))
        << value.dump();
  }
  const json some = {1, "a", false, 9007199254740992LL};
  EXPECT_EQ(ids_where(**store, "k", "in", some), ids_where(**store, "plain", "in", some));
  EXPECT_EQ(ids_where(**store, "k", "==", 1), (std::vector<std::string>{"d0", "d1"}));
}

// Keys follow every write: a changed value, a removed field, a deleted document, a field indexed
// only from the next opening on (filled in for the documents already stored), and one no longer
// indexed.
TEST_F(PostgresStoreTest, KeysFollowWritesAndTheIndexedFields) {
  auto store = storage_.open({"userId"});
  ASSERT_TRUE(store.ok()) << store.status().message();
  ASSERT_TRUE(commit(**store, {{{"op", "set"}, {"path", "c/a"}, {"data", {{"userId", "u1"}}}},
                               {{"op", "set"}, {"path", "c/b"}, {"data", {{"userId", "u1"}}}},
                               {{"op", "set"}, {"path", "c/c"}, {"data", {{"team", "t1"}}}}})
                  .ok());
  ASSERT_TRUE(commit(**store, {{{"op", "update"},
                                {"path", "c/a"},
                                {"fields", {{{"path", "userId"}, {"value", "u2"}}}}},
                               {{"op", "delete"}, {"path", "c/b"}}})
                  .ok());
  EXPECT_TRUE(ids_where(**store, "userId", "==", "u1").empty());
  EXPECT_EQ(ids_where(**store, "userId", "==", "u2"), std::vector<std::string>{"a"});
  ASSERT_TRUE(commit(**store, {{{"op", "set"}, {"path", "c/a"}, {"data", {{"other", 1}}}}}).ok());
  EXPECT_TRUE(ids_where(**store, "userId", "==", "u2").empty());

  store->reset();
  store = storage_.open({"team"});
  ASSERT_TRUE(store.ok()) << store.status().message();
  EXPECT_EQ(ids_where(**store, "team", "==", "t1"), std::vector<std::string>{"c"});
  postgres::Connection db(storage_.connection());
  const auto keyed = db.run("SELECT DISTINCT field FROM document_keys");
  ASSERT_EQ(keyed.size(), 1);
  EXPECT_EQ(keyed.text(0, 0), "team");
}

// Lists ordered by createdAt with a limit are read in time order a page at a time: across pages,
// with many documents sharing a microsecond, the answer is the full read cut to the limit.
TEST_F(PostgresStoreTest, TimeOrderedReadsGoOnAcrossPages) {
  auto store = storage_.open();
  ASSERT_TRUE(store.ok()) << store.status().message();
  std::vector<json> writes;
  for (int i = 0; i < 330; ++i) {
    // Groups of 7 share a microsecond, told apart by their nanoseconds or not at all.
    const json at = {
        {"$timestamp",
         {{"seconds", 1'700'000'000 + i / 70}, {"nanoseconds", (i / 7) * 1000 + i % 2}}}};
    writes.push_back({{"op", "set"},
                      {"path", "c/d" + std::to_string(i)},
                      {"data", {{"createdAt", at}, {"odd", i % 2 == 1}}}});
  }
  ASSERT_TRUE(commit(**store, writes).ok());
  const auto ids = [&](const json& query) {
    const auto documents = (*store)->query(*decode_query(query));
    EXPECT_TRUE(documents.ok()) << documents.status().message();
    std::vector<std::string> found;
    if (documents.ok()) {
      for (const auto& document : *documents) found.emplace_back(document.id());
    }
    return found;
  };
  for (const char* direction : {"desc", "asc"}) {
    for (const std::size_t limit : {99U, 100U, 101U, 150U, 250U}) {
      for (const bool filtered : {false, true}) {
        json query = {{"collection", "c"},
                      {"orderBy", {{{"field", "createdAt"}, {"direction", direction}}}}};
        if (filtered) query["where"] = {{{"field", "odd"}, {"op", "=="}, {"value", true}}};
        auto expected = ids(query);
        if (expected.size() > limit) expected.resize(limit);
        query["limit"] = limit;
        EXPECT_EQ(ids(query), expected)
            << direction << " limit " << limit << (filtered ? " filtered" : "");
      }
    }
  }
}

// The database server restarts (an upgrade, a fail-over): its connections are dropped, and the
// store's next reads and commits go through on fresh ones, none of them failing.
TEST_F(PostgresStoreTest, ReadsAndCommitsGoOnAfterTheDatabaseRestarts) {
  auto store = storage_.open({"userId"});
  ASSERT_TRUE(store.ok()) << store.status().message();
  store->get()->set_trigger_matcher(
      [](const Change&) { return std::vector<std::string>{"onAnything"}; });
  const json first = {{"op", "set"}, {"path", "c/a"}, {"data", {{"userId", "u1"}}}};
  ASSERT_TRUE(commit(**store, {first}).ok());
  // Several pooled read connections, all of which the restart drops.
  std::vector<std::thread> readers;
  readers.reserve(4);
  for (int i = 0; i < 4; ++i) readers.emplace_back([&] { (*store)->get("c/a"); });
  for (auto& reader : readers) reader.join();

  quorvel::testing::PostgresCluster::instance().restart();
  EXPECT_TRUE((*store)->get("c/a").ok());
  EXPECT_EQ(ids_where(**store, "userId", "==", "u1"), std::vector<std::string>{"a"});
  const json second = {{"op", "set"}, {"path", "c/b"}, {"data", {{"userId", "u1"}}}};
  const auto committed = commit(**store, {second});
  EXPECT_TRUE(committed.ok()) << committed.status().message();
  const auto events = (*store)->pending_events(10);
  ASSERT_TRUE(events.ok());
  EXPECT_EQ(events->size(), 2U);
  EXPECT_TRUE((*store)->finish_event(events->front().id, true).ok());
}

TEST(PostgresStoreOpen, AnUnreachableDatabaseIsUnavailable) {
  auto store =
      open_postgres_store({"host=/nonexistent-folder port=1 dbname=none connect_timeout=2"});
  ASSERT_FALSE(store.ok());
  EXPECT_EQ(store.status().code(), Code::kUnavailable);
}

}  // namespace
}  // namespace quorvel::store
