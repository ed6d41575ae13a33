// The document store: reads, queries and atomic commits over slash-path documents.
//
// Contract shared by every engine (SQLite, PostgreSQL):
// - get() and query() may be called from any thread and see only committed data.
// - commit() applies its writes atomically and calls `done` once the commit is durable (an answered
//   commit survives a crash) or refused; nothing of a refused commit is written.
// - Commits are serialised: each gets a strictly increasing sequence number and commit time, and
//   observers see committed changes in that order. Other processes may commit to the same data
//   (folder or database): sequence numbers stay unique and increasing across them, and the store
//   reports their commits to its observers (as `external` changes) within about a second.
#pragma once

#include "common/status.h"
#include "store/path_pattern.h"
#include "store/query.h"
#include "store/value.h"
#include "store/write.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::store {

// A large document's data as the store wrote or read it, in its wire form: sending it saves
// encoding it again. Kept with the data it encodes, so that a copy given other data does not
// send stale text.
struct EncodedData {
  std::shared_ptr<const Map> of;
  std::string text;
};

struct Document {
  std::string path;
  bool exists = false;
  std::shared_ptr<const Map> data;             // set when exists
  std::shared_ptr<const EncodedData> encoded;  // set for some large documents only
  Timestamp create_time;
  Timestamp update_time;
  std::int64_t version = 0;  // the sequence number of the commit that last wrote it; 0 when absent

  [[nodiscard]] std::string_view id() const;
  [[nodiscard]] std::string_view collection() const;
  [[nodiscard]] DocumentView view() const;
};

// The wire form of a document (docs/protocol.md §5).
void encode_document(const Document& document, std::string& out);
std::string encode_document(const Document& document);

// What one write did to one document.
struct Change {
  Document before;  // exists == false when it was absent
  Document after;   // exists == false when deleted
};

struct WriteResult {
  std::string path;
  Timestamp update_time;
  std::int64_t version = 0;
};

struct CommitResult {
  Timestamp commit_time;
  std::int64_t sequence = 0;
  std::vector<WriteResult> writes;
};

// A committed commit as observers see it.
struct CommittedChanges {
  std::int64_t sequence = 0;
  Timestamp commit_time;
  std::vector<Change> changes;
  // Another process (an administration command, for example) committed up to `sequence`: what
  // changed is unknown (`changes` is empty), so observers bring everything they keep up to date.
  bool external = false;
  // The commit recorded trigger events in the outbox.
  bool records_trigger_events = false;
};

// Reads inside a commit: sees the commit's own earlier writes.
class ReadView {
 public:
  virtual ~ReadView() = default;
  virtual Result<Document> get(std::string_view path) = 0;
};

// Decides a write inside the commit, with the document before and after it. Returning an error
// refuses the whole commit. It runs before the write's precondition is checked, on the change the
// write asks for: an `exists: false` write sees no document before even if one exists, and an
// update of a missing document sees none before (and the update applied to an empty document).
using WriteAuthorizer =
    std::function<Status(const Write& write, const Change& change, ReadView& view)>;

// A document a transaction read, with the version it saw (0 = absent).
struct ReadVersion {
  std::string path;
  std::int64_t version = 0;
};

struct CommitRequest {
  std::vector<Write> writes;
  std::vector<ReadVersion> reads;  // any changed → aborted
  WriteAuthorizer authorize;       // empty: trusted server code, no checks
  // Derived documents that the server rebuilds from others after a crash (the rankings): the
  // commit is answered before it reaches the disk, saving a flush. A later flushed commit takes
  // it to the disk too; a power cut may lose it, never anything flushed.
  bool rebuildable = false;
};

// A trigger event recorded by a commit, run after it by the trigger worker.
struct OutboxEvent {
  std::int64_t id = 0;  // unique; handlers use it for idempotency
  std::string handler;  // name of the registered handler
  std::string path;
  std::string before;  // wire data of the document before ("" when absent)
  std::string after;   // wire data after ("" when deleted)
  std::int64_t sequence = 0;
  int attempts = 0;
  // The parameters the handler's pattern captured from `path` (set when the handler runs).
  PathParams params;
};

constexpr int kMaxTriggerAttempts = 10;

// Names of the handlers a change triggers (called inside the commit).
using TriggerMatcher = std::function<std::vector<std::string>(const Change& change)>;

// What an integrity scan found: how many documents it read, and which could not be decoded.
struct UndecodableScan {
  std::size_t documents = 0;
  std::vector<std::string> paths;
};

class Store {
 public:
  virtual ~Store() = default;

  // The document at `path` (a validated document path), absent or not.
  virtual Result<Document> get(std::string_view path) = 0;
  // The existing documents matching the query, in its order, up to its limit.
  // `visible` (optional) leaves documents out before the limit is applied.
  virtual Result<std::vector<Document>> query(
      const Query& query, const std::function<bool(const Document&)>& visible = {}) = 0;

  using CommitCallback = std::function<void(Result<CommitResult>)>;
  // Queues a commit; `done` runs on the store's writer thread and must not block.
  virtual void commit(CommitRequest request, CommitCallback done) = 0;
  // Blocking form, for tools, tests and worker threads (never on I/O threads).
  Result<CommitResult> commit_and_wait(CommitRequest request);

  using Observer = std::function<void(const std::shared_ptr<const CommittedChanges>&)>;
  // Called on the writer thread after each durable commit, in commit order, before the commit's
  // `done` callback, and after commits of other processes are noticed. Must not block.
  virtual void add_observer(Observer observer) = 0;

  // Set before the first commit.
  virtual void set_trigger_matcher(TriggerMatcher matcher) = 0;
  // Oldest pending trigger events first, at most `max`; events that failed kMaxTriggerAttempts
  // times stay in the outbox for an operator but are no longer returned.
  virtual Result<std::vector<OutboxEvent>> pending_events(std::size_t max) = 0;
  // Marks an event done (removes it) or failed (counts the attempt).
  virtual Status finish_event(std::int64_t id, bool succeeded) = 0;

  // Reads every stored document and lists those whose data cannot be decoded (reads leave them
  // out). Reads the whole store: for operators' checks, never on a request's path.
  virtual Result<UndecodableScan> find_undecodable() = 0;

  // Stops the writer after the queued commits.
  virtual void close() = 0;
};

struct StoreOptions {
  std::filesystem::path data_dir;  // created when missing; the database is data_dir/store.sqlite
  // Top-level fields that `==` and `in` filters use (the domains name them): each gets an index.
  std::vector<std::string> indexed_fields;
};

// Opens (creating if needed) the SQLite engine.
Result<std::unique_ptr<Store>> open_sqlite_store(const StoreOptions& options);

// The file the SQLite engine keeps its documents in. Other parts keep their own tables in their
// own file of the same folder (e.g. data_dir/accounts.sqlite).
std::filesystem::path sqlite_store_file(const std::filesystem::path& data_dir);

struct PostgresStoreOptions {
  // A libpq connection string: `postgres://user:password@host:port/database` or `key=value …`.
  std::string connection;
  std::vector<std::string> indexed_fields;  // as StoreOptions::indexed_fields
};

// Opens the PostgreSQL engine, creating its tables in the database when missing. Several
// processes may open the same database.
Result<std::unique_ptr<Store>> open_postgres_store(const PostgresStoreOptions& options);

}  // namespace quorvel::store
