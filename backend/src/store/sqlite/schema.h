// The SQLite engine's tables and indexes.
#pragma once

#include "common/sqlite.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::store::sqlite {

// The SQL expression of a top-level field of a document's data.
std::string index_expression(std::string_view field);

// Creates the tables when missing, and a partial index for each field that `==` and `in` filters
// use.
void create_schema(quorvel::sqlite::Connection& db, const std::vector<std::string>& indexed_fields);

}  // namespace quorvel::store::sqlite
