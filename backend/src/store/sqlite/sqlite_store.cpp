// The SQLite engine: one file, WAL, synchronous=FULL; one writer thread commits queued requests
// in groups (one database transaction, one fsync for many commits), readers use a pool.
// Other processes (administration commands) may commit to the same file: the writer takes the
// sequence from the file inside each write transaction, and polls the file's data version to
// report their commits.
#include "common/clock.h"
#include "common/sqlite.h"
#include "store/sqlite/document_cache.h"
#include "store/store.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <set>
#include <thread>

namespace quorvel::store {

namespace {

using quorvel::sqlite::Connection;
using quorvel::sqlite::Statement;

constexpr std::size_t kMaxGroup = 1024;
constexpr std::size_t kWriterCacheDocuments = 4096;
// How often the writer looks for commits of other processes when it has nothing to do.
constexpr auto kExternalPollInterval = std::chrono::milliseconds(200);

std::string index_expression(std::string_view field) {
  return "json_extract(data, '$.\"" + std::string(field) + "\"')";
}

const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS documents (
  collection TEXT NOT NULL,
  id TEXT NOT NULL,
  data TEXT NOT NULL,
  create_time INTEGER NOT NULL,
  update_time INTEGER NOT NULL,
  version INTEGER NOT NULL,
  PRIMARY KEY (collection, id)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS store_meta (
  key TEXT PRIMARY KEY,
  value INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS trigger_outbox (
  id INTEGER PRIMARY KEY,
  handler TEXT NOT NULL,
  path TEXT NOT NULL,
  before TEXT NOT NULL,
  after TEXT NOT NULL,
  sequence INTEGER NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0
);
)sql";

std::pair<std::string, std::string> split_path(std::string_view path) {
  const auto slash = path.rfind('/');
  return {std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

// Stored documents that cannot be decoded (written by a faulty version, or edited by hand). Reads
// leave them out instead of failing every query of their collection; each is logged once, by
// path only, and `quorvel-server admin check` lists them all.
class UndecodableLog {
 public:
  void report(const std::string& path) {
    {
      std::lock_guard lock(mutex_);
      if (!reported_.insert(path).second) return;
    }
    spdlog::error(
        "stored document {} cannot be decoded; reads leave it out (see `quorvel-server admin "
        "check`)",
        path);
  }

 private:
  std::mutex mutex_;
  std::set<std::string, std::less<>> reported_;
};

bool decodes(std::string_view stored, Map& data) {
  auto json = parse_json(stored, 1000);
  if (!json.ok()) return false;
  auto decoded = decode_map(*json);
  if (!decoded.ok()) return false;
  data = std::move(*decoded);
  return true;
}

// The document of a row (data, create_time, update_time, version from `first_column` on), or
// nothing when its data cannot be decoded.
std::optional<Document> read_row(std::string path, Statement& row, int first_column) {
  Map data;
  if (!decodes(row.text_view(first_column), data)) return std::nullopt;
  Document document;
  document.path = std::move(path);
  document.exists = true;
  document.data = std::make_shared<const Map>(std::move(data));
  document.create_time = Timestamp::from_micros(row.integer(first_column + 1));
  document.update_time = Timestamp::from_micros(row.integer(first_column + 2));
  document.version = row.integer(first_column + 3);
  return document;
}

Status undecodable(const std::string& path) {
  return {Code::kInternal, "Document enregistré illisible.", {{"path", path}}};
}

Result<Document> read_document(Connection& db, std::string_view path, UndecodableLog& log) {
  auto [collection, id] = split_path(path);
  auto statement = db.prepare(
      "SELECT data, create_time, update_time, version FROM documents WHERE collection = ?1 AND id "
      "= ?2");
  statement.bind(1, collection).bind(2, id);
  if (!statement.step()) {
    Document absent;
    absent.path = std::string(path);
    return absent;
  }
  auto document = read_row(std::string(path), statement, 0);
  statement.reset();
  if (!document) {
    log.report(std::string(path));
    return undecodable(std::string(path));
  }
  return std::move(*document);
}

bool bind_index_value(Statement& statement, int index, const Value& value) {
  if (value.is_string()) {
    statement.bind(index, std::string_view(value.as_string()));
  } else if (value.is_bool()) {
    statement.bind(index, std::int64_t{value.as_bool() ? 1 : 0});
  } else if (value.is_integer()) {
    statement.bind(index, value.as_integer());
  } else if (value.is_double()) {
    statement.bind(index, value.as_double());
  } else {
    return false;
  }
  return true;
}

// The filter an index can narrow the scan with, if any.
const Filter* indexable_filter(const Query& query, const std::vector<std::string>& indexed_fields) {
  for (const auto& filter : query.filters) {
    if (filter.field.size() != 1 || filter.op == Filter::Op::kArrayContains) continue;
    if (std::find(indexed_fields.begin(), indexed_fields.end(), filter.field[0]) ==
        indexed_fields.end()) {
      continue;
    }
    const auto scalar = [](const Value& v) {
      return v.is_string() || v.is_bool() || v.is_number();
    };
    bool ok = true;
    if (filter.op == Filter::Op::kEqual) ok = scalar(filter.value);
    if (filter.op == Filter::Op::kIn) {
      for (const auto& v : filter.value.as_array()) ok = ok && scalar(v);
    }
    if (ok) return &filter;
  }
  return nullptr;
}

// Reads through the writer's cache: a document read once in the transaction is not read again.
Result<Document> read_cached(Connection& db, sqlite::DocumentCache& cache, std::string_view path,
                             UndecodableLog& log) {
  if (auto cached = cache.find(path)) return std::move(*cached);
  auto document = read_document(db, path, log);
  if (document.ok()) cache.put(*document);
  return document;
}

class SqliteReadView : public ReadView {
 public:
  SqliteReadView(Connection& db, sqlite::DocumentCache& cache, UndecodableLog& log)
      : db_(db), cache_(cache), log_(log) {}
  Result<Document> get(std::string_view path) override {
    auto parsed = parse_document_path(path);
    if (!parsed.ok()) return parsed.status();
    return read_cached(db_, cache_, path, log_);
  }

 private:
  Connection& db_;
  sqlite::DocumentCache& cache_;
  UndecodableLog& log_;
};

class SqliteStore final : public Store {
 public:
  SqliteStore(std::filesystem::path file, std::vector<std::string> indexed_fields)
      : file_(std::move(file)), indexed_fields_(std::move(indexed_fields)) {
    writer_db_ = std::make_unique<Connection>(file_);
    writer_db_->exec(kSchema);
    for (const auto& field : indexed_fields_) {
      // Partial: a document without the field costs its writes nothing in this index (most
      // documents carry two or three of these fields). Replaces the full index of earlier data
      // folders.
      writer_db_->exec("DROP INDEX IF EXISTS documents_by_" + field);
      writer_db_->exec("CREATE INDEX IF NOT EXISTS documents_with_" + field +
                       " ON documents (collection, " + index_expression(field) + ") WHERE " +
                       index_expression(field) + " IS NOT NULL");
    }
    seen_data_version_ = data_version();
    catch_up_with_other_writers();
    writer_ = std::thread([this] { write_loop(); });
  }

  ~SqliteStore() override { close(); }

  Result<Document> get(std::string_view path) override {
    try {
      auto lease = lease_reader();
      return read_document(*lease, path, undecodable_);
    } catch (const quorvel::sqlite::Error& e) {
      spdlog::error("store read failed: {}", e.what());
      return Status(Code::kInternal, "Erreur de lecture.");
    }
  }

  Result<std::vector<Document>> query(
      const Query& query, const std::function<bool(const Document&)>& visible) override {
    try {
      auto lease = lease_reader();
      std::vector<Document> found;
      std::string sql =
          "SELECT id, data, create_time, update_time, version FROM documents WHERE collection = ?1";
      const Filter* indexed = indexable_filter(query, indexed_fields_);
      std::size_t values = 0;
      if (indexed != nullptr) {
        values = indexed->op == Filter::Op::kIn ? indexed->value.as_array().size() : 1;
        sql += " AND " + index_expression(indexed->field[0]) + " IN (";
        for (std::size_t i = 0; i < values; ++i)
          sql += (i == 0 ? "?" : ",?") + std::to_string(i + 2);
        sql += ")";
      }
      auto statement = lease->prepare(sql);
      statement.bind(1, std::string_view(query.collection.text));
      if (indexed != nullptr) {
        if (indexed->op == Filter::Op::kIn) {
          for (std::size_t i = 0; i < values; ++i) {
            bind_index_value(statement, static_cast<int>(i + 2), indexed->value.as_array()[i]);
          }
        } else {
          bind_index_value(statement, 2, indexed->value);
        }
      }
      const std::string prefix = query.collection.text + "/";
      while (statement.step()) {
        auto read = read_row(prefix + std::string(statement.text_view(0)), statement, 1);
        if (!read) {
          undecodable_.report(prefix + std::string(statement.text_view(0)));
          continue;
        }
        Document& document = *read;
        const auto view = document.view();
        if (!matches(query, view) || !after_cursor(query, view)) continue;
        if (visible && !visible(document)) continue;
        found.push_back(std::move(document));
      }
      statement.reset();
      const auto order = query.effective_order();
      const auto less = [&order](const Document& a, const Document& b) {
        return compare_in_order(order, a.view(), b.view()) < 0;
      };
      if (query.limit && *query.limit < found.size()) {
        std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(*query.limit),
                          found.end(), less);
        found.resize(*query.limit);
      } else {
        std::sort(found.begin(), found.end(), less);
      }
      return found;
    } catch (const quorvel::sqlite::Error& e) {
      spdlog::error("store query failed: {}", e.what());
      return Status(Code::kInternal, "Erreur de lecture.");
    }
  }

  void commit(CommitRequest request, CommitCallback done) override {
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

  void add_observer(Observer observer) override {
    std::lock_guard lock(observers_mutex_);
    observers_.push_back(std::move(observer));
  }

  void set_trigger_matcher(TriggerMatcher matcher) override {
    std::lock_guard lock(observers_mutex_);
    matcher_ = std::move(matcher);
  }

  Result<std::vector<OutboxEvent>> pending_events(std::size_t max) override {
    try {
      auto lease = lease_reader();
      auto statement = lease->prepare(
          "SELECT id, handler, path, before, after, sequence, attempts FROM trigger_outbox "
          "WHERE attempts < ?2 ORDER BY id LIMIT ?1");
      statement.bind(1, static_cast<std::int64_t>(max)).bind(2, std::int64_t{kMaxTriggerAttempts});
      std::vector<OutboxEvent> events;
      while (statement.step()) {
        events.push_back({statement.integer(0), std::string(statement.text_view(1)),
                          std::string(statement.text_view(2)), std::string(statement.text_view(3)),
                          std::string(statement.text_view(4)), statement.integer(5),
                          static_cast<int>(statement.integer(6))});
      }
      statement.reset();
      return events;
    } catch (const quorvel::sqlite::Error& e) {
      spdlog::error("outbox read failed: {}", e.what());
      return Status(Code::kInternal, "Erreur de lecture.");
    }
  }

  Result<UndecodableScan> find_undecodable() override {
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

  Status finish_event(std::int64_t id, bool succeeded) override {
    // Outbox bookkeeping goes through the writer so that the database has one writer.
    std::promise<Status> promise;
    auto future = promise.get_future();
    {
      std::lock_guard lock(queue_mutex_);
      outbox_updates_.push_back({id, succeeded, &promise});
      queue_ready_.notify_one();
    }
    return future.get();
  }

  void close() override {
    {
      std::lock_guard lock(queue_mutex_);
      if (stopping_) return;
      stopping_ = true;
      queue_ready_.notify_one();
    }
    if (writer_.joinable()) writer_.join();
  }

 private:
  struct Pending {
    CommitRequest request;
    CommitCallback done;
  };
  struct OutboxUpdate {
    std::int64_t id;
    bool succeeded;
    std::promise<Status>* promise;
  };
  struct Outcome {
    Result<CommitResult> result = Status(Code::kInternal, "");
    std::shared_ptr<CommittedChanges> changes;
  };

  class ReaderLease {
   public:
    ReaderLease(SqliteStore& store, std::unique_ptr<Connection> db)
        : store_(store), db_(std::move(db)) {}
    ~ReaderLease() {
      std::lock_guard lock(store_.readers_mutex_);
      store_.readers_.push_back(std::move(db_));
    }
    ReaderLease(const ReaderLease&) = delete;
    ReaderLease& operator=(const ReaderLease&) = delete;
    Connection& operator*() { return *db_; }
    Connection* operator->() { return db_.get(); }

   private:
    SqliteStore& store_;
    std::unique_ptr<Connection> db_;
  };

  ReaderLease lease_reader() {
    {
      std::lock_guard lock(readers_mutex_);
      if (!readers_.empty()) {
        auto db = std::move(readers_.back());
        readers_.pop_back();
        return {*this, std::move(db)};
      }
    }
    return {*this, std::make_unique<Connection>(file_)};
  }

  Timestamp next_commit_time() {
    last_commit_micros_ = std::max(epoch_micros(), last_commit_micros_ + 1);
    return Timestamp::from_micros(last_commit_micros_);
  }

  void write_loop() {
    for (;;) {
      std::vector<Pending> group;
      std::vector<OutboxUpdate> updates;
      {
        std::unique_lock lock(queue_mutex_);
        queue_ready_.wait_for(lock, kExternalPollInterval, [this] {
          return stopping_ || !queue_.empty() || !outbox_updates_.empty();
        });
        if (queue_.empty() && outbox_updates_.empty() && stopping_) return;
        while (!queue_.empty() && group.size() < kMaxGroup) {
          group.push_back(std::move(queue_.front()));
          queue_.pop_front();
        }
        updates.swap(outbox_updates_);
      }
      notice_external_commits();
      if (!group.empty() || !updates.empty()) run_group(group, updates);
    }
  }

  // Changes whenever another connection (hence another process: this one writes through
  // writer_db_ only) commits to the file.
  std::int64_t data_version() {
    auto statement = writer_db_->prepare("PRAGMA data_version");
    statement.step();
    const auto version = statement.integer(0);
    statement.reset();
    return version;
  }

  // Takes the last sequence and commit time from the file; true when another process committed
  // beyond what this one knew.
  bool catch_up_with_other_writers() {
    std::int64_t sequence = 0;
    std::int64_t commit_micros = 0;
    auto meta = writer_db_->prepare("SELECT key, value FROM store_meta");
    while (meta.step()) {
      if (meta.text_view(0) == "sequence") sequence = meta.integer(1);
      if (meta.text_view(0) == "commit_time") commit_micros = meta.integer(1);
    }
    meta.reset();
    last_commit_micros_ = std::max(last_commit_micros_, commit_micros);
    if (sequence <= last_sequence_) return false;
    last_sequence_ = sequence;
    cache_.clear();  // another process changed documents
    return true;
  }

  void notice_external_commits() {
    try {
      const auto version = data_version();
      if (version == seen_data_version_) return;
      seen_data_version_ = version;
      if (catch_up_with_other_writers()) notify_external();
    } catch (const quorvel::sqlite::Error& e) {
      spdlog::warn("cannot check for commits of other processes: {}", e.what());
    }
  }

  void notify_external() {
    auto changes = std::make_shared<CommittedChanges>();
    changes->sequence = last_sequence_;
    changes->commit_time = Timestamp::from_micros(last_commit_micros_);
    changes->external = true;
    for (const auto& observer : observers_snapshot()) observer(changes);
  }

  std::vector<Observer> observers_snapshot() {
    std::lock_guard lock(observers_mutex_);
    return observers_;
  }

  void run_group(std::vector<Pending>& group, std::vector<OutboxUpdate>& updates) {
    std::vector<Outcome> outcomes(group.size());
    auto saved_sequence = last_sequence_;
    Status failure;
    bool external = false;
    try {
      writer_db_->exec("BEGIN IMMEDIATE");
      // Another process may have committed since this one last looked: continue its sequence.
      external = catch_up_with_other_writers();
      saved_sequence = last_sequence_;
      for (std::size_t i = 0; i < group.size(); ++i) outcomes[i] = apply(group[i].request);
      for (const auto& update : updates) apply_outbox_update(update);
      auto meta = writer_db_->prepare(
          "INSERT INTO store_meta (key, value) VALUES ('sequence', ?1), ('commit_time', ?2) "
          "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
      meta.bind(1, last_sequence_).bind(2, last_commit_micros_);
      meta.step();
      writer_db_->exec("COMMIT");
    } catch (const quorvel::sqlite::Error& e) {
      spdlog::error("commit failed: {}", e.what());
      try {
        writer_db_->exec("ROLLBACK");
      } catch (const quorvel::sqlite::Error&) {
      }
      last_sequence_ = saved_sequence;
      cache_.clear();
      failure = Status(Code::kUnavailable, "Écriture impossible pour le moment, réessayez.");
    }
    for (const auto& update : updates) update.promise->set_value(failure);
    if (external) notify_external();
    const std::vector<Observer> observers = observers_snapshot();
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (!failure.ok()) {
        group[i].done(failure);
        continue;
      }
      // Observers first: once a client has its answer, listeners already have the change queued.
      if (outcomes[i].changes) {
        for (const auto& observer : observers) observer(outcomes[i].changes);
      }
      group[i].done(std::move(outcomes[i].result));
    }
  }

  void apply_outbox_update(const OutboxUpdate& update) {
    auto statement = update.succeeded
                         ? writer_db_->prepare("DELETE FROM trigger_outbox WHERE id = ?1")
                         : writer_db_->prepare(
                               "UPDATE trigger_outbox SET attempts = attempts + 1 WHERE id = ?1");
    statement.bind(1, update.id);
    statement.step();
  }

  // Applies one commit inside a savepoint of the group's transaction.
  Outcome apply(const CommitRequest& request) {
    writer_db_->exec("SAVEPOINT one_commit");
    cache_.begin_commit();
    Outcome outcome;
    Status status = Status::Ok();
    auto changes = std::make_shared<CommittedChanges>();
    CommitResult result;
    const auto saved_time = last_commit_micros_;
    result.commit_time = next_commit_time();
    result.sequence = ++last_sequence_;
    changes->sequence = result.sequence;
    changes->commit_time = result.commit_time;
    SqliteReadView view(*writer_db_, cache_, undecodable_);
    TriggerMatcher matcher;
    {
      std::lock_guard lock(observers_mutex_);
      matcher = matcher_;
    }

    for (const auto& read : request.reads) {
      auto current = read_cached(*writer_db_, cache_, read.path, undecodable_);
      if (!current.ok()) {
        status = current.status();
        break;
      }
      if (current->version != read.version) {
        status =
            Status(Code::kAborted, "Conflit de transaction, réessayez.", {{"path", read.path}});
        break;
      }
    }
    if (request.writes.empty() && status.ok()) status = invalid_argument("Aucune écriture.");
    if (request.writes.size() > kMaxWritesPerCommit) {
      status = invalid_argument("500 écritures au plus par validation.");
    }
    for (std::size_t i = 0; status.ok() && i < request.writes.size(); ++i) {
      status = apply_write_row(request.writes[i], request, result, *changes, view, matcher);
      if (!status.ok() && !status.details().contains("index")) {
        status.details()["index"] = i;
      }
    }
    if (!status.ok()) {
      writer_db_->exec("ROLLBACK TO one_commit");
      writer_db_->exec("RELEASE one_commit");
      cache_.rollback_commit();
      --last_sequence_;
      last_commit_micros_ = saved_time;
      outcome.result = std::move(status);
      return outcome;
    }
    writer_db_->exec("RELEASE one_commit");
    outcome.result = std::move(result);
    outcome.changes = std::move(changes);
    return outcome;
  }

  Status apply_write_row(const Write& write, const CommitRequest& request, CommitResult& result,
                         CommittedChanges& changes, SqliteReadView& view,
                         const TriggerMatcher& matcher) {
    auto before_read = read_cached(*writer_db_, cache_, write.path.text, undecodable_);
    if (!before_read.ok()) return before_read.status();
    // The rules judge the write the caller asked for, before anything says what exists: a
    // create-only write sees no document before, and an update of a missing document sees none
    // either (applied to an empty one). A caller the rules refuse thus learns nothing of what
    // exists; preconditions and existence are checked after them.
    Change change;
    change.before = std::move(*before_read);
    const bool existed = change.before.exists;
    const Timestamp existing_update_time = change.before.update_time;
    if (requires_absent(write) && existed) {
      change.before = Document();
      change.before.path = write.path.text;
    }
    static const Map kNoFields;
    const Map* base = change.before.exists             ? change.before.data.get()
                      : write.op == Write::Op::kUpdate ? &kNoFields
                                                       : nullptr;
    auto applied = apply_write(write, base, result.commit_time);
    if (!applied.ok()) {
      Status status = applied.status();
      status.details()["path"] = write.path.text;
      return status;
    }
    change.after.path = write.path.text;
    if (applied->has_value()) {
      change.after.exists = true;
      change.after.data = std::make_shared<const Map>(std::move(**applied));
      change.after.create_time =
          change.before.exists ? change.before.create_time : result.commit_time;
      change.after.update_time = result.commit_time;
      change.after.version = result.sequence;
    }
    if (request.authorize) {
      if (Status verdict = request.authorize(write, change, view); !verdict.ok()) return verdict;
    }
    if (Status status = check_precondition(write, existed, existing_update_time); !status.ok()) {
      status.details()["path"] = write.path.text;
      return status;
    }
    // The precondition held: the change judged above is the real one.
    const Document& before = change.before;
    std::string encoded;
    if (change.after.exists) {
      encoded = encode_map(*change.after.data);
      if (encoded.size() > kMaxDocumentBytes) {
        return {Code::kInvalidArgument,
                "Document trop volumineux (1 Mio au plus).",
                {{"path", write.path.text}}};
      }
    }
    const auto collection = std::string(write.path.collection());
    const auto id = std::string(write.path.id());
    if (change.after.exists) {
      auto statement = writer_db_->prepare(
          "INSERT INTO documents (collection, id, data, create_time, update_time, version) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (collection, id) DO UPDATE SET "
          "data = excluded.data, update_time = excluded.update_time, version = excluded.version");
      statement.bind(1, collection)
          .bind(2, id)
          .bind(3, encoded)
          .bind(4, change.after.create_time.to_micros())
          .bind(5, change.after.update_time.to_micros())
          .bind(6, change.after.version);
      statement.step();
    } else if (before.exists) {
      auto statement =
          writer_db_->prepare("DELETE FROM documents WHERE collection = ?1 AND id = ?2");
      statement.bind(1, collection).bind(2, id);
      statement.step();
    }
    if (matcher) {
      for (const auto& handler : matcher(change)) {
        auto statement = writer_db_->prepare(
            "INSERT INTO trigger_outbox (handler, path, before, after, sequence) VALUES (?1, ?2, "
            "?3, ?4, ?5)");
        statement.bind(1, handler)
            .bind(2, write.path.text)
            .bind(3, before.exists ? encode_map(*before.data) : std::string())
            .bind(4, encoded)
            .bind(5, result.sequence);
        statement.step();
        changes.records_trigger_events = true;
      }
    }
    cache_.put(change.after);
    result.writes.push_back({write.path.text, result.commit_time, result.sequence});
    changes.changes.push_back(std::move(change));
    return Status::Ok();
  }

  std::filesystem::path file_;
  // Top-level fields that `==` and `in` filters use; each has an expression index so that such
  // queries read only the matching rows.
  std::vector<std::string> indexed_fields_;
  std::unique_ptr<Connection> writer_db_;
  sqlite::DocumentCache cache_{kWriterCacheDocuments};  // writer thread only
  std::thread writer_;
  std::int64_t last_sequence_ = 0;
  std::int64_t last_commit_micros_ = 0;
  std::int64_t seen_data_version_ = 0;

  std::mutex queue_mutex_;
  std::condition_variable queue_ready_;
  std::deque<Pending> queue_;
  std::vector<OutboxUpdate> outbox_updates_;
  bool stopping_ = false;

  std::mutex readers_mutex_;
  std::vector<std::unique_ptr<Connection>> readers_;
  UndecodableLog undecodable_;

  std::mutex observers_mutex_;
  std::vector<Observer> observers_;
  TriggerMatcher matcher_;
};

}  // namespace

std::filesystem::path sqlite_store_file(const std::filesystem::path& data_dir) {
  return data_dir / "store.sqlite";
}

Result<std::unique_ptr<Store>> open_sqlite_store(const StoreOptions& options) {
  try {
    std::filesystem::create_directories(options.data_dir);
    return std::unique_ptr<Store>(
        new SqliteStore(sqlite_store_file(options.data_dir), options.indexed_fields));
  } catch (const std::exception& e) {
    spdlog::critical("cannot open the store in {}: {}", options.data_dir.string(), e.what());
    return Status(Code::kUnavailable, std::string("Impossible d'ouvrir la base : ") + e.what());
  }
}

}  // namespace quorvel::store
