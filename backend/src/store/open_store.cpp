#include "store/open_store.h"

#include <cstdlib>

namespace quorvel::store {

Result<std::unique_ptr<Store>> open_configured_store(const StoreOptions& options) {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): read at start-up
  const char* url = std::getenv(kDatabaseUrlVariable);
  if (url != nullptr && *url != '\0') return open_postgres_store({url, options.indexed_fields});
  return open_sqlite_store(options);
}

}  // namespace quorvel::store
