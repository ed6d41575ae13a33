/*
 * Wraps SQLite handles so that failures become exceptions and each SQL text is compiled once per
 * connection. Connection::prepare lends out a cached handle as a Statement; the caller binds,
 * steps and reads columns, and the Statement's destructor resets the handle for its next use. Two
 * live Statements for the same SQL on one connection therefore share one handle and must not
 * overlap. Transaction holds the database's lock from BEGIN to COMMIT or ROLLBACK.
 */
#include "common/sqlite.h"

#include <fcntl.h>
#include <unistd.h>

namespace quorvel::sqlite {

namespace {

[[noreturn]] void fail(sqlite3* db, int code) {
  throw Error(db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code), code);
}

}  // namespace

// A moved-from Statement holds null and leaves the handle to its new owner. The handle is only
// reset here; Connection finalizes it.
Statement::~Statement() {
  if (stmt_ != nullptr) sqlite3_reset(stmt_);
}

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the view need not outlive it.
  if (int rc = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT);
      rc != SQLITE_OK) {
    fail(db_, rc);
  }
  return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
  if (int rc = sqlite3_bind_int64(stmt_, index, value); rc != SQLITE_OK) fail(db_, rc);
  return *this;
}

Statement& Statement::bind(int index, double value) {
  if (int rc = sqlite3_bind_double(stmt_, index, value); rc != SQLITE_OK) fail(db_, rc);
  return *this;
}

Statement& Statement::bind_null(int index) {
  if (int rc = sqlite3_bind_null(stmt_, index); rc != SQLITE_OK) fail(db_, rc);
  return *this;
}

Statement& Statement::bind_optional(int index, const std::optional<std::string>& text) {
  return text ? bind(index, std::string_view(*text)) : bind_null(index);
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  sqlite3_reset(stmt_);
  fail(db_, rc);
}

int Statement::run() {
  while (step()) {
  }
  // SQLite keeps the count of the latest INSERT, UPDATE or DELETE, so the result means nothing
  // after other statements, such as CREATE TABLE.
  return sqlite3_changes(db_);
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  // sqlite3_reset keeps the bindings; without this call, a parameter left unbound would reuse the
  // previous caller's value.
  sqlite3_clear_bindings(stmt_);
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string_view Statement::text_view(int column) const {
  // The text is fetched before its size: this call may convert the value to UTF-8, and the byte
  // count must be that of the converted form.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  const int size = sqlite3_column_bytes(stmt_, column);
  return text == nullptr ? std::string_view{}
                         : std::string_view(text, static_cast<std::size_t>(size));
}

std::optional<std::string> Statement::optional_text(int column) const {
  if (is_null(column)) return std::nullopt;
  return text(column);
}

bool Statement::is_null(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Connection::Connection(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  // The files hold password hashes, session hashes and members' documents: owner only. Only a
  // missing file is created here: closing a descriptor of a file that a connection of this
  // process has open would drop that connection's locks.
  if (!std::filesystem::exists(file, ignored)) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }
  const int rc =
      sqlite3_open_v2(file.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    // SQLite can return a handle even when opening fails, and a constructor that throws gets no
    // destructor call. The message is copied first because it belongs to the handle.
    sqlite3_close(db_);
    db_ = nullptr;
    throw Error("cannot open " + file.string() + ": " + message, rc);
  }
  sqlite3_busy_timeout(db_, 5000);
  exec("PRAGMA journal_mode=WAL");
  exec("PRAGMA synchronous=FULL");
  exec("PRAGMA foreign_keys=ON");
}

Connection::~Connection() {
  // sqlite3_close refuses a connection that still has unfinalized statements, so they go first.
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

void Connection::exec(std::string_view sql) {
  const std::string text(sql);
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string error = message != nullptr ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw Error(error + " in: " + text, rc);
  }
}

Statement Connection::prepare(std::string_view sql) {
  auto it = statements_.find(sql);
  if (it == statements_.end()) {
    sqlite3_stmt* stmt = nullptr;
    if (int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        rc != SQLITE_OK) {
      fail(db_, rc);
    }
    it = statements_.emplace(std::string(sql), stmt).first;
  }
  Statement statement(db_, it->second);
  statement.reset();
  return statement;
}

// The lock is taken before BEGIN and released after the destructor's body, so ROLLBACK still runs
// under it. The lock is recursive but transactions do not nest: a second BEGIN on the connection
// fails.
Transaction::Transaction(Database& db) : db_(db), lock_(db.lock()) { db_.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  if (done_) return;
  try {
    db_.exec("ROLLBACK");
  } catch (const Error&) {  // NOLINT(bugprone-empty-catch): nothing more to undo
  }
}

void Transaction::commit() {
  // If COMMIT throws, done_ stays false and the destructor rolls back.
  db_.exec("COMMIT");
  done_ = true;
}

std::shared_ptr<Database> open_platform_database(const std::filesystem::path& data_dir) {
  static std::mutex mutex;
  // Weak pointers let a database close with its last user; a later call finds the entry expired
  // and opens the file again.
  static std::map<std::filesystem::path, std::weak_ptr<Database>> open;
  const std::lock_guard guard(mutex);
  const auto file = std::filesystem::absolute(data_dir / "platform.db").lexically_normal();
  if (auto existing = open[file].lock()) return existing;
  auto db = std::make_shared<Database>(file);
  open[file] = db;
  return db;
}

}  // namespace quorvel::sqlite
