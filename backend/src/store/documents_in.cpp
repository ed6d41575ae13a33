/*
 * Builds a collection query from equality-style filters and runs it on the store; a query that
 * cannot be built returns its error without reaching the store.
 */
#include "store/documents_in.h"

namespace quorvel::store {

Result<std::vector<Document>> documents_in(Store& store, std::string_view collection,
                                           std::vector<Filter> filters) {
  ASSIGN_OR_RETURN(auto query, collection_query(collection, std::move(filters)));
  return store.query(query);
}

Filter field_equals(std::string field, Value value) {
  return {{std::move(field)}, Filter::Op::kEqual, std::move(value)};
}

}  // namespace quorvel::store
