/*
 * Tests candidates one at a time, then sorts the kept ones and cuts them to the limit. The cursor
 * is applied in the first step, so order_and_limit expects an already filtered list.
 */
#include "store/query_results.h"

#include <algorithm>

namespace quorvel::store {

bool belongs_to_result(const Query& query, const Document& document,
                       const std::function<bool(const Document&)>& visible) {
  const auto view = document.view();
  if (!matches(query, view) || !after_cursor(query, view)) return false;
  return !visible || visible(document);
}

void order_and_limit(const Query& query, std::vector<Document>& found) {
  const auto order = query.effective_order();
  const auto less = [&order](const Document& a, const Document& b) {
    return compare_in_order(order, a.view(), b.view()) < 0;
  };
  // With 500 found and a limit of 20, only the first 20 places get sorted.
  if (query.limit && *query.limit < found.size()) {
    std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(*query.limit),
                      found.end(), less);
    found.resize(*query.limit);
  } else {
    std::sort(found.begin(), found.end(), less);
  }
}

}  // namespace quorvel::store
