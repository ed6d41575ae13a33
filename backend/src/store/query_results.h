// The last step of every engine's query: the matching documents put in the query's order and cut
// to its limit.
#pragma once

#include "store/query.h"
#include "store/store.h"

#include <functional>
#include <vector>

namespace quorvel::store {

// True when a candidate document belongs to the query's result: it matches the filters, comes
// after the cursor and is `visible` (when given).
bool belongs_to_result(const Query& query, const Document& document,
                       const std::function<bool(const Document&)>& visible);

// Sorts `found` in the query's effective order and keeps the first `limit`.
void order_and_limit(const Query& query, std::vector<Document>& found);

}  // namespace quorvel::store
