// Reading a whole collection (or the part of it that passes equality filters) in server code.
#pragma once

#include "store/query.h"
#include "store/store.h"

#include <string_view>
#include <vector>

namespace quorvel::store {

Result<std::vector<Document>> documents_in(Store& store, std::string_view collection,
                                           std::vector<Filter> filters = {});

// A filter keeping the documents whose top-level `field` equals `value`.
Filter field_equals(std::string field, Value value);

}  // namespace quorvel::store
