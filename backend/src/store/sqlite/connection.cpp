/*
 * Wraps one SQLite connection and its prepared statements, turning error codes into thrown Error
 * objects. The Connection owns each sqlite3_stmt in a cache keyed by SQL text; a Statement only
 * borrows it and must not outlive the Connection. Callers prepare, bind, step until false, and
 * read columns between steps.
 */
#include "store/sqlite/connection.h"

namespace quorvel::store::sqlite {

namespace {

// Reads the connection's latest error message, so it must run before another call on that
// connection replaces it.
[[noreturn]] void fail(sqlite3* db, int code) {
  throw Error(db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code), code);
}

}  // namespace

Statement& Statement::bind(int index, std::string_view text) {
  // The size is passed, so the text needs no terminating zero. SQLITE_TRANSIENT makes SQLite take
  // its own copy, so the caller's buffer may go away before step().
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

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Ends the failed run so that the cached statement does not stay active; the reset reports the
  // same error again, so the message still fits.
  sqlite3_reset(stmt_);
  fail(db_, rc);
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::int64_t Statement::column_int(int index) const { return sqlite3_column_int64(stmt_, index); }

std::string_view Statement::column_text(int index) const {
  // The text is fetched before its size, because fetching may convert the value and change the
  // byte count. The view is valid only until the next step or reset. NULL gives an empty view,
  // which column_is_null tells apart from empty text.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  const int size = sqlite3_column_bytes(stmt_, index);
  return text == nullptr ? std::string_view{}
                         : std::string_view(text, static_cast<std::size_t>(size));
}

bool Statement::column_is_null(int index) const {
  return sqlite3_column_type(stmt_, index) == SQLITE_NULL;
}

Connection::Connection(const std::filesystem::path& file) {
  const int rc =
      sqlite3_open_v2(file.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open can still hand back a handle: its message is copied first, then the handle is
    // closed.
    const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    throw Error("cannot open " + file.string() + ": " + message, rc);
  }
  sqlite3_busy_timeout(db_, 5000);
  exec("PRAGMA journal_mode=WAL");
  exec("PRAGMA synchronous=FULL");
  // SQLite keeps this setting per connection, so it is set at each open.
  exec("PRAGMA foreign_keys=ON");
}

Connection::~Connection() {
  // Statements go first: sqlite3_close refuses to close a connection that still has some.
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

void Connection::exec(const std::string& sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string text = message != nullptr ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw Error(text + " in: " + sql, rc);
  }
}

// Preparing the same text twice gives two Statements over one sqlite3_stmt, and the second call
// resets the first one's progress and bindings. Use different SQL for nested loops.
Statement Connection::prepare(const std::string& sql) {
  auto it = statements_.find(sql);
  if (it == statements_.end()) {
    sqlite3_stmt* stmt = nullptr;
    if (int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        rc != SQLITE_OK) {
      fail(db_, rc);
    }
    it = statements_.emplace(sql, stmt).first;
  }
  Statement statement(db_, it->second);
  statement.reset();
  return statement;
}

}  // namespace quorvel::store::sqlite
