// Query decoding and evaluation: filters, order with missing and mixed types, cursors.
#include "store/query.h"
#include "store/value_codec.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace quorvel::store {
namespace {

// Runs JSON queries over six small in-memory documents, with no store behind them, and compares
// the ids that come out, joined into one string. For an accepted query, run() takes fresh
// documents from sample(), keeps those that match and lie after the cursor, sorts them and cuts to
// the limit. A refused query comes back as "!" and its code name, so both outcomes are checked by
// a plain string comparison. Canonical forms are compared separately, on the decoded queries.
struct Doc {
  std::string id;
  Map data;
};

std::vector<Doc> sample() {
  const std::vector<std::pair<std::string, std::string>> raw{
      {"a", R"({"userId":"u1","n":3,"tags":["x","y"],"type":"mention_wall","isRead":false})"},
      {"b", R"({"userId":"u1","n":1.5,"tags":["y"],"type":"gift","isRead":true})"},
      {"c", R"({"userId":"u2","n":"text","isRead":false,"type":"mention_comment"})"},
      {"d", R"({"userId":"u1","isRead":false,"type":"mention_wall"})"},
      {"e", R"({"userId":"u1","n":null,"isRead":false,"type":"mention_wall"})"},
      {"f", R"({"userId":"u1","n":3,"isRead":false,"type":"mention_comment"})"},
  };
  std::vector<Doc> docs;
  docs.reserve(std::size(raw));
  // Both results are dereferenced unchecked, so each text above has to be a valid document. The
  // expected orders rest on the `n` values: a and f tie at 3, d has no `n` and e holds null.
  for (const auto& [id, text] : raw) docs.push_back({id, *decode_map(*parse_json(text))});
  return docs;
}

std::string run(const std::string& text) {
  auto query = decode_query(*parse_json(text));
  if (!query.ok()) return "!" + std::string(code_name(query.status().code()));
  auto docs = sample();
  std::vector<Doc*> found;
  for (auto& d : docs) {
    // The view and `found` point into `docs`, hence the loop by reference; `docs` must stay
    // unchanged in size until the ids are read.
    DocumentView view{d.id, &d.data};
    if (matches(*query, view) && after_cursor(*query, view)) found.push_back(&d);
  }
  std::sort(found.begin(), found.end(), [&](Doc* x, Doc* y) {
    return compare_in_order(*query, {x->id, &x->data}, {y->id, &y->data}) < 0;
  });
  // Cutting comes after sorting: `n` descending with limit 2 gives "cf", where cutting first would
  // leave "ab".
  if (query->limit && found.size() > *query->limit) found.resize(*query->limit);
  std::string ids;
  for (auto* d : found) ids += d->id;
  return ids;
}

// Descending order also reverses the id tie, so f comes before a. The cursor [3,"f"] resumes
// inside that tie, at a, while [3] passes over both documents whose `n` is 3 and resumes at b.
TEST(Query, EvaluatesTheContractShapes) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"({"collection":"c"})", "abcdef"},
      {R"({"collection":"c","where":[{"field":"userId","op":"==","value":"u1"}]})", "abdef"},
      {R"({"collection":"c","where":[{"field":"type","op":"in","value":["mention_wall","mention_comment"]},
          {"field":"isRead","op":"==","value":false}]})",
       "acdef"},
      {R"({"collection":"c","where":[{"field":"tags","op":"array-contains","value":"y"}]})", "ab"},
      {R"({"collection":"c","where":[{"field":"n","op":"==","value":3.0}]})", "af"},
      {R"({"collection":"c","where":[{"field":"n","op":"==","value":null}]})", "e"},
      // Missing first, then null, numbers, strings; ties by id.
      {R"({"collection":"c","orderBy":[{"field":"n"}]})", "debafc"},
      {R"({"collection":"c","orderBy":[{"field":"n","direction":"desc"}]})", "cfabed"},
      {R"({"collection":"c","orderBy":[{"field":"n","direction":"desc"}],"limit":2})", "cf"},
      {R"({"collection":"c","orderBy":[{"field":"type"},{"field":"n","direction":"desc"}]})",
       "bcfaed"},
      {R"({"collection":"c","orderBy":[{"field":"n","direction":"desc"}],"startAfter":[3,"f"]})",
       "abed"},
      {R"({"collection":"c","orderBy":[{"field":"n","direction":"desc"}],"startAfter":[3]})",
       "bed"},
      {R"({"collection":"c","startAfter":["c"],"limit":2})", "de"},
      {R"({"collection":"c","where":[{"field":"__name__","op":"in","value":["b","x","e"]}]})",
       "be"},
  };
  for (const auto& [query, expected] : cases) EXPECT_EQ(run(query), expected) << query;
}

// Each text has to fail in decode_query itself, since run() gives a code name for nothing else.
TEST(Query, RefusesBadQueries) {
  const std::vector<std::string> bad{
      R"({"collection":"c/d"})",
      R"({"collection":"c","where":[{"field":"a","op":"<","value":1}]})",
      R"({"collection":"c","where":[{"field":"a","op":"in","value":[1,2,3,4,5,6,7,8,9,10,11]}]})",
      R"({"collection":"c","where":[{"field":"a","op":"in","value":[]}]})",
      R"({"collection":"c","where":[{"field":"a","op":"array-contains","value":1},{"field":"b","op":"array-contains","value":1}]})",
      R"({"collection":"c","limit":0})",
      R"({"collection":"c","limit":10001})",
      R"({"collection":"c","orderBy":[{"field":"a","direction":"up"}]})",
      R"({"collection":"c","startAfter":[1,2]})",
      R"({"collection":"c","where":[{"field":"a","op":"==","value":{"$increment":1}}]})",
      R"({"collection":"c","extra":1})",
  };
  for (const auto& text : bad) EXPECT_EQ(run(text), "!invalid-argument") << text;
}

TEST(Query, CanonicalFormIdentifiesEqualQueries) {
  auto a = decode_query(
      *parse_json(R"({"collection":"c","where":[{"field":"a","op":"==","value":1}]})"));
  auto b = decode_query(*parse_json(
      R"({"collection":"c","where":[{"field":["a"],"op":"==","value":1}],"orderBy":[]})"));
  auto c = decode_query(
      *parse_json(R"({"collection":"c","where":[{"field":"a","op":"==","value":2}]})"));
  // Writing the field as "a" or ["a"], or an empty orderBy instead of none, must not change the
  // canonical text; another compared value must.
  EXPECT_EQ(a->canonical(), b->canonical());
  EXPECT_NE(a->canonical(), c->canonical());
}

}  // namespace
}  // namespace quorvel::store
