// Queries on the SQLite engine: the rows of a collection, narrowed by an index when a filter
// allows, then filtered, ordered and cut to the limit.
#pragma once

#include "common/sqlite.h"
#include "store/sqlite/rows.h"
#include "store/store.h"

#include <functional>
#include <string>
#include <vector>

namespace quorvel::store::sqlite {

// Throws quorvel::sqlite::Error when the database fails.
std::vector<Document> run_query(quorvel::sqlite::Connection& db, const Query& query,
                                const std::vector<std::string>& indexed_fields,
                                const std::function<bool(const Document&)>& visible,
                                UndecodableLog& log);

}  // namespace quorvel::store::sqlite
