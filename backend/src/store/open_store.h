// The engine a deployment chose for the document store.
#pragma once

#include "store/store.h"

#include <memory>
#include <optional>
#include <string>

namespace quorvel::store {

// The environment variable naming a PostgreSQL database (`postgres://user:password@host/db`):
// several server instances may then share the store.
inline constexpr const char* kDatabaseUrlVariable = "QUORVEL_DATABASE_URL";

// The database QUORVEL_DATABASE_URL names, if set.
std::optional<std::string> configured_database_url();

// PostgreSQL when QUORVEL_DATABASE_URL is set, otherwise SQLite in `options.data_dir`.
Result<std::unique_ptr<Store>> open_configured_store(const StoreOptions& options);

}  // namespace quorvel::store
