#include "store/open_store.h"

#include <cstdlib>

namespace quorvel::store {

std::optional<std::string> configured_database_url() {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): read at start-up
  const char* url = std::getenv(kDatabaseUrlVariable);
  if (url == nullptr || *url == '\0') return std::nullopt;
  return std::string(url);
}

Result<std::unique_ptr<Store>> open_configured_store(const StoreOptions& options) {
  if (auto url = configured_database_url()) {
    return open_postgres_store({std::move(*url), options.indexed_fields});
  }
  return open_sqlite_store(options);
}

}  // namespace quorvel::store
