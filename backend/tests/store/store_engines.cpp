/*
 * Gives each test storage of its own on SQLite or PostgreSQL. The constructor settles where the
 * data lives, a folder path or a connection string, and the other methods branch on the engine to
 * reach that same place: open through the store, overwrite_stored_data through a raw connection
 * that bypasses it.
 */
#include "store/store_engines.h"

#include "common/sqlite.h"
#include "store/postgres/connection.h"
#include "support/postgres_cluster.h"

#include <unistd.h>

namespace quorvel::store::engines {

namespace fs = std::filesystem;

std::string engine_name(const ::testing::TestParamInfo<Engine>& info) {
  return info.param == Engine::kSqlite ? "Sqlite" : "Postgres";
}

EngineStorage::EngineStorage(Engine engine) : engine_(engine) {
  if (engine_ == Engine::kPostgres) {
    connection_ = quorvel::testing::PostgresCluster::instance().create_database();
    return;
  }
  static int folders = 0;
  // The process id separates test binaries running at once, the counter separates storages within
  // one process: quorvel-engine-812-1, then quorvel-engine-812-2.
  dir_ = fs::temp_directory_path() /
         ("quorvel-engine-" + std::to_string(::getpid()) + "-" + std::to_string(++folders));
  // An earlier process with the same id may have left this folder behind.
  fs::remove_all(dir_);
}

EngineStorage::~EngineStorage() {
  // dir_ stays empty on PostgreSQL.
  if (!dir_.empty()) fs::remove_all(dir_);
}

Result<std::unique_ptr<Store>> EngineStorage::open(std::vector<std::string> indexed_fields) const {
  if (engine_ == Engine::kPostgres) {
    return open_postgres_store({connection_, std::move(indexed_fields)});
  }
  return open_sqlite_store({dir_, std::move(indexed_fields)});
}

void EngineStorage::overwrite_stored_data(std::string_view collection, std::string_view id,
                                          std::string_view text) const {
  if (engine_ == Engine::kPostgres) {
    postgres::Connection db(connection_);
    db.run("UPDATE documents SET data = $3 WHERE collection = $1 AND id = $2",
           postgres::Params().text(collection).text(id).text(text));
    return;
  }
  quorvel::sqlite::Connection db(sqlite_store_file(dir_));
  auto statement = db.prepare("UPDATE documents SET data = ?3 WHERE collection = ?1 AND id = ?2");
  statement.bind(1, collection).bind(2, id).bind(3, text);
  statement.step();
}

}  // namespace quorvel::store::engines
