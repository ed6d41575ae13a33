// The SQLite engine's life cycle and reads; the writer thread is in writer.cpp.
#include "store/sqlite/sqlite_store.h"

#include "store/sqlite/document_keys.h"
#include "store/sqlite/outbox.h"
#include "store/sqlite/query_plan.h"
#include "store/sqlite/schema.h"

#include <spdlog/spdlog.h>

namespace quorvel::store {

namespace sqlite {

namespace {

constexpr std::size_t kWriterCacheDocuments = 4096;

}  // namespace

// The order matters: the tables must exist before the keyed fields and the sequence are read from
// them. The writer thread starts last because it uses the connection, the cache and the counters
// without a lock.
SqliteStore::SqliteStore(std::filesystem::path file, std::vector<std::string> indexed_fields)
    : file_(std::move(file)),
      indexed_fields_(std::move(indexed_fields)),
      cache_(kWriterCacheDocuments) {
  writer_db_ = std::make_unique<quorvel::sqlite::Connection>(file_);
  create_schema(*writer_db_, indexed_fields_);
  keyed_fields_ = read_keyed_fields(*writer_db_);
  // Noted before catching up: a commit landing between the two steps then shows as a new version
  // at the next poll.
  seen_data_version_ = data_version();
  catch_up_with_other_writers();
  writer_ = std::thread([this] { write_loop(); });
}

SqliteStore::~SqliteStore() { close(); }

Result<Document> SqliteStore::get(std::string_view path) {
  try {
    // Taken inside the try block, as an empty pool means opening a connection, which can fail like
    // the read itself.
    auto lease = lease_reader();
    return read_document(*lease, path, undecodable_, &decoded_);
  } catch (const quorvel::sqlite::Error& e) {
    spdlog::error("store read failed: {}", e.what());
    return Status(Code::kInternal, "Erreur de lecture.");
  }
}

Result<std::vector<Document>> SqliteStore::query(
    const Query& query, const std::function<bool(const Document&)>& visible) {
  try {
    auto lease = lease_reader();
    return run_query(*lease, query, indexed_fields_, visible, undecodable_);
  } catch (const quorvel::sqlite::Error& e) {
    spdlog::error("store query failed: {}", e.what());
    return Status(Code::kInternal, "Erreur de lecture.");
  }
}

// The callback of a queued request runs on the writer thread. Once the store is stopping it runs
// here, on the caller's thread and after the lock is released.
void SqliteStore::commit(CommitRequest request, CommitCallback done) {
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

void SqliteStore::add_observer(Observer observer) {
  std::lock_guard lock(observers_mutex_);
  observers_.push_back(std::move(observer));
}

void SqliteStore::set_trigger_matcher(TriggerMatcher matcher) {
  std::lock_guard lock(observers_mutex_);
  matcher_ = std::move(matcher);
}

std::vector<Store::Observer> SqliteStore::observers_snapshot() {
  std::lock_guard lock(observers_mutex_);
  // A copy, so that observers are called without the lock held and one of them may itself call
  // add_observer.
  return observers_;
}

Result<std::vector<OutboxEvent>> SqliteStore::pending_events(std::size_t max) {
  try {
    auto lease = lease_reader();
    return read_pending_events(*lease, max);
  } catch (const quorvel::sqlite::Error& e) {
    spdlog::error("outbox read failed: {}", e.what());
    return Status(Code::kInternal, "Erreur de lecture.");
  }
}

// Reads the whole table through a single statement. Undecodable rows are gathered as paths and the
// scan goes on; they do not make it fail.
Result<UndecodableScan> SqliteStore::find_undecodable() {
  try {
    auto lease = lease_reader();
    UndecodableScan scan;
    auto statement =
        lease->prepare("SELECT collection, id, data FROM documents ORDER BY collection, id");
    Map data;
    while (statement.step()) {
      ++scan.documents;
      if (!decodes(statement.text_view(2), data)) {
        scan.paths.push_back(std::string(statement.text_view(0)) + "/" +
                             std::string(statement.text_view(1)));
      }
    }
    statement.reset();
    return scan;
  } catch (const quorvel::sqlite::Error& e) {
    spdlog::error("store scan failed: {}", e.what());
    return Status(Code::kInternal, "Erreur de lecture.");
  }
}

// Blocks until the writer has ended the group holding this update, and returns that group's
// status. An observer or commit callback running on the writer thread must not call it, since it
// would wait for its own thread.
Status SqliteStore::finish_event(std::int64_t id, bool succeeded) {
  // Outbox bookkeeping goes through the writer so that the database has one writer.
  std::promise<Status> promise;
  auto future = promise.get_future();
  {
    std::lock_guard lock(queue_mutex_);
    // The queue holds a pointer to a promise on this stack, so the function must not return before
    // the writer has set it.
    outbox_updates_.push_back({id, succeeded, &promise});
    queue_ready_.notify_one();
  }
  return future.get();
}

// The writer empties both queues before it exits, so this can wait for several groups to be
// committed. A repeated call returns at once, which lets the destructor follow an explicit close.
void SqliteStore::close() {
  {
    std::lock_guard lock(queue_mutex_);
    if (stopping_) return;
    stopping_ = true;
    queue_ready_.notify_one();
  }
  if (writer_.joinable()) writer_.join();
}

SqliteStore::ReaderLease::~ReaderLease() {
  std::lock_guard lock(store_.readers_mutex_);
  store_.readers_.push_back(std::move(db_));
}

SqliteStore::ReaderLease SqliteStore::lease_reader() {
  {
    std::lock_guard lock(readers_mutex_);
    if (!readers_.empty()) {
      auto db = std::move(readers_.back());
      readers_.pop_back();
      // Built directly in the caller's frame. A lease cannot be copied or moved, so each
      // connection goes back to the pool once.
      return {*this, std::move(db)};
    }
  }
  // Opened outside the lock, so a slow open does not hold up other readers. The pool has no limit
  // and grows to the largest number of leases held at one time.
  return {*this, std::make_unique<quorvel::sqlite::Connection>(file_)};
}

}  // namespace sqlite

std::filesystem::path sqlite_store_file(const std::filesystem::path& data_dir) {
  return data_dir / "store.sqlite";
}

Result<std::unique_ptr<Store>> open_sqlite_store(const StoreOptions& options) {
  try {
    // SQLite creates a missing file but not the folders above it.
    std::filesystem::create_directories(options.data_dir);
    return std::unique_ptr<Store>(
        new sqlite::SqliteStore(sqlite_store_file(options.data_dir), options.indexed_fields));
  } catch (const std::exception& e) {
    spdlog::critical("cannot open the store in {}: {}", options.data_dir.string(), e.what());
    return Status(Code::kUnavailable, std::string("Impossible d'ouvrir la base : ") + e.what());
  }
}

}  // namespace quorvel::store
