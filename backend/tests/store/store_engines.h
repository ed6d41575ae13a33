// The store's engines under test: the same cases run on SQLite (a fresh data folder) and on
// PostgreSQL (a fresh database of the test binary's throw-away cluster).
#pragma once

#include "store/store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::store::engines {

enum class Engine { kSqlite, kPostgres };

// Names the instantiations: `Sqlite`, `Postgres`.
std::string engine_name(const ::testing::TestParamInfo<Engine>& info);

// Every engine, for INSTANTIATE_TEST_SUITE_P.
inline auto every_engine() { return ::testing::Values(Engine::kSqlite, Engine::kPostgres); }

// Fresh, empty storage of one engine for one test; removed (SQLite) when it goes out of scope.
// Opening it several times gives several stores on the same data, as several processes would.
class EngineStorage {
 public:
  explicit EngineStorage(Engine engine);
  ~EngineStorage();
  EngineStorage(const EngineStorage&) = delete;
  EngineStorage& operator=(const EngineStorage&) = delete;

  [[nodiscard]] Result<std::unique_ptr<Store>> open(
      std::vector<std::string> indexed_fields = {}) const;
  // Replaces a stored document's data text behind the store's back (a hand edit, or a faulty
  // version): for tests of data that does not decode. Close the stores first.
  void overwrite_stored_data(std::string_view collection, std::string_view id,
                             std::string_view text) const;
  // The PostgreSQL database's connection string.
  [[nodiscard]] const std::string& connection() const { return connection_; }

 private:
  Engine engine_;
  std::filesystem::path dir_;  // SQLite
  std::string connection_;     // PostgreSQL
};

}  // namespace quorvel::store::engines
