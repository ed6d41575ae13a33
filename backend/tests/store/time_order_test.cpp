// Queries ordered by `createdAt` with a limit read the documents in time order through an index
// instead of the whole collection: their answers must be those of the full read, cut to the limit,
// whatever the values (timestamps sharing a second, other types, missing), the direction, the
// filters and the cursor.
#include "store/store.h"
#include "store/store_engines.h"
#include "store/value_codec.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quorvel::store {
namespace {

using nlohmann::json;

json stamp(std::int64_t seconds, std::int64_t nanoseconds) {
  return {{"$timestamp", {{"seconds", seconds}, {"nanoseconds", nanoseconds}}}};
}

std::vector<std::string> ids_of(const Result<std::vector<Document>>& documents) {
  std::vector<std::string> ids;
  for (const auto& document : *documents) ids.emplace_back(document.id());
  return ids;
}

class TimeOrderedQueries : public ::testing::TestWithParam<engines::Engine> {};

TEST_P(TimeOrderedQueries, AnswerAsTheFullReadCutToTheLimit) {
  const engines::EngineStorage storage(GetParam());
  auto store = storage.open();
  ASSERT_TRUE(store.ok()) << store.status().message();
  CommitRequest request;
  const auto add = [&](const std::string& id, const json& data) {
    request.writes.push_back(
        *decode_write({{"op", "set"}, {"path", "orgs/o1/users/u1/ledger/" + id}, {"data", data}}));
  };
  for (int i = 0; i < 60; ++i) {
    // Many share a second (told apart by nanoseconds, then by id), a few are of other types.
    add("t" + std::to_string(i), {{"createdAt", stamp(1'700'000'000 + i / 4, (i * 37) % 1000)},
                                  {"type", i % 3 == 0 ? "spend" : "earn"}});
  }
  add("no-time", {{"type", "earn"}});
  add("text", {{"createdAt", "hier"}, {"type", "earn"}});
  add("number", {{"createdAt", 12}, {"type", "spend"}});
  add("null", {{"createdAt", nullptr}, {"type", "earn"}});
  ASSERT_TRUE((*store)->commit_and_wait(std::move(request)).ok());

  const std::string collection = "orgs/o1/users/u1/ledger";
  for (const char* direction : {"desc", "asc"}) {
    for (const std::size_t limit : {1U, 5U, 7U, 25U, 70U}) {
      for (const bool filtered : {false, true}) {
        for (const bool cursor : {false, true}) {
          json query = {{"collection", collection},
                        {"orderBy", {{{"field", {"createdAt"}}, {"direction", direction}}}}};
          if (filtered) query["where"] = {{{"field", {"type"}}, {"op", "=="}, {"value", "earn"}}};
          if (cursor) query["startAfter"] = {stamp(1'700'000'005, 0), "t20"};
          const auto everything = (*store)->query(*decode_query(query));
          auto expected = ids_of(everything);
          if (expected.size() > limit) expected.resize(limit);
          query["limit"] = limit;
          EXPECT_EQ(ids_of((*store)->query(*decode_query(query))), expected)
              << direction << " limit " << limit << (filtered ? " filtered" : "")
              << (cursor ? " after a cursor" : "");
        }
      }
    }
  }
  (*store)->close();
}

INSTANTIATE_TEST_SUITE_P(Engines, TimeOrderedQueries, engines::every_engine(),
                         engines::engine_name);

}  // namespace
}  // namespace quorvel::store
