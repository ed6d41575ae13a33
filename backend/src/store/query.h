// Queries over one collection: filters, ordering, limit and a start-after cursor.
#pragma once

#include "store/field_path.h"
#include "store/path.h"
#include "store/value.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::store {

struct Filter {
  enum class Op { kEqual, kIn, kArrayContains };
  FieldPath field;
  Op op = Op::kEqual;
  Value value;  // for kIn: an Array
};

struct OrderBy {
  FieldPath field;
  bool descending = false;
};

struct Query {
  ResourcePath collection;
  std::vector<Filter> filters;
  std::vector<OrderBy> order_by;  // as given; see effective_order()
  std::optional<std::size_t> limit;
  std::optional<Array> start_after;

  // The given order plus the document id in the direction of the last field.
  [[nodiscard]] std::vector<OrderBy> effective_order() const;
  // A canonical text: equal for queries that always give the same result.
  [[nodiscard]] std::string canonical() const;
};

constexpr std::size_t kMaxInValues = 10;
constexpr std::size_t kMaxFilters = 10;
constexpr std::size_t kMaxOrderBy = 8;
constexpr std::size_t kMaxLimit = 10'000;

// Decodes a wire query (docs/protocol.md §6.2).
Result<Query> decode_query(const nlohmann::json& json);
// A query built by server code: every document of `collection` passing `filters`.
Result<Query> collection_query(std::string_view collection, std::vector<Filter> filters = {});

// A document as the query engine sees it.
struct DocumentView {
  std::string_view id;
  const Map* data;
};

// True when every filter holds.
bool matches(const Query& query, const DocumentView& document);
// Orders two matching documents by the query's effective order; <0, 0 or >0.
int compare_in_order(const Query& query, const DocumentView& a, const DocumentView& b);
// Same, with the effective order computed once by the caller (for sorting).
int compare_in_order(const std::vector<OrderBy>& order, const DocumentView& a,
                     const DocumentView& b);
// True when the document comes strictly after the query's cursor (or there is no cursor).
bool after_cursor(const Query& query, const DocumentView& document);

}  // namespace quorvel::store
