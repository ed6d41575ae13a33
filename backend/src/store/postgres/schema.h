// The PostgreSQL engine's tables: documents (their data in the same wire text as the SQLite
// engine), the keys of their indexed fields, the commit sequence, and the trigger outbox.
#pragma once

#include "store/postgres/connection.h"

#include <string>
#include <vector>

namespace quorvel::store::postgres {

// Creates the tables when missing and brings the keys of the indexed fields in line with
// `indexed_fields`: a field indexed for the first time gets the keys of every stored document,
// one no longer indexed loses its keys. Several processes may open the same database at once.
void create_schema(Connection& db, const std::vector<std::string>& indexed_fields);

}  // namespace quorvel::store::postgres
