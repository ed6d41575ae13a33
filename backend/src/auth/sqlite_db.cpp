/*
 * Wraps SQLite's C handles in objects that release them on destruction and turn error codes into
 * SqliteError. A Database prepares Statements; parameters are bound from index 1, rows are stepped
 * through, and columns are read from index 0. The wrapper does not lock inside these calls: the
 * caller holds `lock()`, or a Transaction that holds it.
 */
#include "auth/sqlite_db.h"

#include <fcntl.h>
#include <unistd.h>

#include <map>

namespace quorvel::sqlite {

namespace {

[[noreturn]] void fail(sqlite3* db, std::string_view what) {
  throw SqliteError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr) !=
      SQLITE_OK) {
    fail(db, "prepare");
  }
}

Statement::~Statement() { sqlite3_finalize(statement_); }

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away before the
  // statement runs.
  if (sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT) != SQLITE_OK) {
    fail(db_, "bind");
  }
  return *this;
}

Statement& Statement::bind(int index, std::int64_t number) {
  if (sqlite3_bind_int64(statement_, index, number) != SQLITE_OK) fail(db_, "bind");
  return *this;
}

Statement& Statement::bind_null(int index) {
  if (sqlite3_bind_null(statement_, index) != SQLITE_OK) fail(db_, "bind");
  return *this;
}

Statement& Statement::bind_optional(int index, const std::optional<std::string>& text) {
  return text ? bind(index, *text) : bind_null(index);
}

bool Statement::step() {
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  fail(db_, "step");
}

int Statement::run() {
  while (step()) {
  }
  // The count belongs to the connection's latest INSERT, UPDATE or DELETE, so the lock must still
  // be held here.
  return sqlite3_changes(db_);
}

std::string Statement::text(int column) const {
  const auto* data = sqlite3_column_text(statement_, column);
  if (data == nullptr) return {};
  // The length comes from SQLite and not from a terminator, so text with embedded NUL bytes is
  // kept whole.
  return {reinterpret_cast<const char*>(data),
          static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
}

// Tells NULL from an empty string, which `text` returns alike; `integer` likewise reads NULL as 0.
std::optional<std::string> Statement::optional_text(int column) const {
  if (is_null(column)) return std::nullopt;
  return text(column);
}

std::int64_t Statement::integer(int column) const {
  return sqlite3_column_int64(statement_, column);
}

bool Statement::is_null(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

Database::Database(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  // The file holds password hashes and session hashes: owner only.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // The descriptor only served to create the file with its mode; SQLite opens it again by name.
  if (fd >= 0) ::close(fd);
  if (sqlite3_open_v2(file.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    // SQLite can hand back a handle even when opening fails, so it is closed after its message has
    // been copied.
    sqlite3_close(db_);
    db_ = nullptr;
    throw SqliteError("cannot open " + file.string() + ": " + message);
  }
  sqlite3_busy_timeout(db_, 5000);
  exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
}

Database::~Database() { sqlite3_close(db_); }

void Database::exec(std::string_view sql) {
  // sqlite3_exec needs a NUL-terminated string, which a string_view does not guarantee.
  const std::string text(sql);
  char* message = nullptr;
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string error = message ? message : "unknown";
    sqlite3_free(message);
    throw SqliteError("exec: " + error);
  }
}

// The lock is taken before BEGIN and released after the destructor's ROLLBACK, so other threads
// that lock cannot slip statements in between. IMMEDIATE claims the write lock at once, not at the
// first write.
Transaction::Transaction(Database& db) : db_(db), lock_(db.lock()) { db_.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  if (done_) return;
  try {
    db_.exec("ROLLBACK");
  } catch (const SqliteError&) {  // NOLINT(bugprone-empty-catch): nothing more to undo
  }
}

void Transaction::commit() {
  db_.exec("COMMIT");
  // Set only after COMMIT succeeds: if it throws, the destructor still rolls back.
  done_ = true;
}

std::shared_ptr<Database> open_platform_database(const std::filesystem::path& data_dir) {
  static std::mutex mutex;
  // Weak pointers let the connection close with its last user; the next call then finds an expired
  // entry and opens a new one.
  static std::map<std::filesystem::path, std::weak_ptr<Database>> open;
  const std::lock_guard guard(mutex);
  // Normalising gives different spellings of one folder, such as `data` and `x/../data`, the same
  // map key.
  const auto file = std::filesystem::absolute(data_dir / "platform.db").lexically_normal();
  if (auto existing = open[file].lock()) return existing;
  auto db = std::make_shared<Database>(file);
  open[file] = db;
  return db;
}

}  // namespace quorvel::sqlite
