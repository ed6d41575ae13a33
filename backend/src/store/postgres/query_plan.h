// Queries on the PostgreSQL engine: the rows of a collection, narrowed through the keys of an
// indexed field when a filter allows, then filtered, ordered and cut to the limit.
#pragma once

#include "store/postgres/connection.h"
#include "store/store.h"
#include "store/stored_data.h"

#include <functional>
#include <string>
#include <vector>

namespace quorvel::store::postgres {

// Throws postgres::Error when the database fails.
std::vector<Document> run_query(Connection& db, const Query& query,
                                const std::vector<std::string>& indexed_fields,
                                const std::function<bool(const Document&)>& visible,
                                UndecodableLog& log);

}  // namespace quorvel::store::postgres
