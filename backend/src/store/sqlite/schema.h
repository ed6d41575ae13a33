// The SQLite engine's tables and indexes.
#pragma once

#include "common/sqlite.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::store::sqlite {

// The fields whose timestamp values the engine keeps in order: `createdAt`, the commit time every
// list of the client is ordered by. A query ordered first by one of them, with a limit, reads the
// documents of the collection newest (or oldest) first instead of all of them.
const std::vector<std::string>& ordered_time_fields();
// The SQL expression of the seconds of a top-level timestamp field; NULL for any other value.
std::string seconds_expression(std::string_view field);

// Creates the tables when missing and an index of each ordered time field, drops the expression
// indexes of earlier data folders, and makes the side table hold the keys of `indexed_fields`
// (the fields that `==` and `in` filters use), all in one transaction.
void create_schema(quorvel::sqlite::Connection& db, const std::vector<std::string>& indexed_fields);

}  // namespace quorvel::store::sqlite
