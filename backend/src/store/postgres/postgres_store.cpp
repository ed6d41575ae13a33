// The PostgreSQL engine's life cycle and reads; the writer thread is in writer.cpp.
#include "store/postgres/postgres_store.h"

#include "store/postgres/outbox.h"
#include "store/postgres/query_plan.h"
#include "store/postgres/schema.h"

#include <spdlog/spdlog.h>

namespace quorvel::store {

namespace postgres {

namespace {

constexpr std::size_t kWriterCacheDocuments = 4096;

Status read_failure(const char* what, const Error& e) {
  spdlog::error("{} failed: {}", what, e.what());
  return {Code::kInternal, "Erreur de lecture."};
}

}  // namespace

PostgresStore::PostgresStore(std::string conninfo, std::vector<std::string> indexed_fields)
    : conninfo_(std::move(conninfo)),
      indexed_fields_(std::move(indexed_fields)),
      cache_(kWriterCacheDocuments) {
  writer_db_ = std::make_unique<Connection>(conninfo_);
  create_schema(*writer_db_, indexed_fields_);
  catch_up_with_other_writers(false);
  last_poll_ = std::chrono::steady_clock::now();
  writer_ = std::thread([this] { write_loop(); });
}

PostgresStore::~PostgresStore() { close(); }

template <typename Read>
auto PostgresStore::with_reader(const Read& read) -> decltype(read(std::declval<Connection&>())) {
  for (int attempt = 0;; ++attempt) {
    auto lease = lease_reader();
    try {
      return read(*lease);
    } catch (const Error&) {
      if (attempt > 0 || lease->alive()) throw;
      // The pooled ones are most likely gone too (the server restarted).
      std::lock_guard lock(readers_mutex_);
      readers_.clear();
    }
  }
}

Result<Document> PostgresStore::get(std::string_view path) {
  try {
    return with_reader(
        [&](Connection& db) { return read_document(db, path, undecodable_, &decoded_); });
  } catch (const Error& e) {
    return read_failure("store read", e);
  }
}

Result<std::vector<Document>> PostgresStore::query(
    const Query& query, const std::function<bool(const Document&)>& visible) {
  try {
    return with_reader([&](Connection& db) {
      return run_query(db, query, indexed_fields_, visible, undecodable_);
    });
  } catch (const Error& e) {
    return read_failure("store query", e);
  }
}

void PostgresStore::commit(CommitRequest request, CommitCallback done) {
  {
    std::lock_guard lock(queue_mutex_);
    if (!stopping_) {
      queue_.push_back({std::move(request), std::move(done)});
      queue_ready_.notify_one();
      return;
    }
  }
  done(Status(Code::kUnavailable, "Le serveur s'arrête."));
}

void PostgresStore::add_observer(Observer observer) {
  std::lock_guard lock(observers_mutex_);
  observers_.push_back(std::move(observer));
}

void PostgresStore::set_trigger_matcher(TriggerMatcher matcher) {
  std::lock_guard lock(observers_mutex_);
  matcher_ = std::move(matcher);
}

std::vector<Store::Observer> PostgresStore::observers_snapshot() {
  std::lock_guard lock(observers_mutex_);
  return observers_;
}

Result<std::vector<OutboxEvent>> PostgresStore::pending_events(std::size_t max) {
  try {
    return with_reader([&](Connection& db) { return read_pending_events(db, max); });
  } catch (const Error& e) {
    return read_failure("outbox read", e);
  }
}

Status PostgresStore::finish_event(std::int64_t id, bool succeeded) {
  // A row of its own, which commits never touch: no need to go through the writer.
  try {
    with_reader([&](Connection& db) {
      finish_outbox_event(db, id, succeeded);
      return true;
    });
    return Status::Ok();
  } catch (const Error& e) {
    spdlog::error("outbox update failed: {}", e.what());
    return {Code::kUnavailable, "Écriture impossible pour le moment, réessayez."};
  }
}

Result<UndecodableScan> PostgresStore::find_undecodable() {
  try {
    UndecodableScan scan;
    const auto rows = with_reader([](Connection& db) {
      return db.run("SELECT collection, id, data FROM documents ORDER BY collection, id");
    });
    Map data;
    for (int row = 0; row < rows.size(); ++row) {
      ++scan.documents;
      if (!decodes(rows.text(row, 2), data)) {
        scan.paths.push_back(std::string(rows.text(row, 0)) + "/" + std::string(rows.text(row, 1)));
      }
    }
    return scan;
  } catch (const Error& e) {
    return read_failure("store scan", e);
  }
}

void PostgresStore::close() {
  {
    std::lock_guard lock(queue_mutex_);
    if (stopping_) return;
    stopping_ = true;
    queue_ready_.notify_one();
  }
  if (writer_.joinable()) writer_.join();
}

PostgresStore::ReaderLease::~ReaderLease() {
  if (!db_->alive()) return;  // dropped by the server: the next lease opens a fresh one
  std::lock_guard lock(store_.readers_mutex_);
  store_.readers_.push_back(std::move(db_));
}

PostgresStore::ReaderLease PostgresStore::lease_reader() {
  {
    std::lock_guard lock(readers_mutex_);
    if (!readers_.empty()) {
      auto db = std::move(readers_.back());
      readers_.pop_back();
      return {*this, std::move(db)};
    }
  }
  return {*this, std::make_unique<Connection>(conninfo_)};
}

}  // namespace postgres

Result<std::unique_ptr<Store>> open_postgres_store(const PostgresStoreOptions& options) {
  try {
    return std::unique_ptr<Store>(
        new postgres::PostgresStore(options.connection, options.indexed_fields));
  } catch (const std::exception& e) {
    // The connection string may hold a password: only the server's own words are logged.
    spdlog::critical("cannot open the PostgreSQL store: {}", e.what());
    return Status(Code::kUnavailable, std::string("Impossible d'ouvrir la base : ") + e.what());
  }
}

}  // namespace quorvel::store
