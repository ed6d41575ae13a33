// A thin RAII layer over the SQLite C API, for the document store's engine and for the server's
// own tables (accounts, sessions, rate limits, mail outbox, jobs, file metadata).
//
// Unexpected SQLite failures (disk full, corruption, a busy file past its timeout) throw
// sqlite::Error; callers turn them into `internal` or `unavailable`.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace quorvel::sqlite {

class Error : public std::runtime_error {
 public:
  Error(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
  [[nodiscard]] int code() const { return code_; }

 private:
  int code_;
};

// A prepared statement of a Connection's cache. Reset when it goes out of scope, so that a
// statement left before its last row does not keep its read snapshot open.
class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  ~Statement();
  Statement(Statement&& other) noexcept
      : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& operator=(Statement&&) = delete;

  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, double value);
  Statement& bind_null(int index);
  Statement& bind_optional(int index, const std::optional<std::string>& text);

  // True when a row is available, false when done.
  bool step();
  // Runs a statement that returns no rows; the number of rows it changed.
  int run();
  void reset();

  [[nodiscard]] std::int64_t integer(int column) const;
  // Valid until the next step or reset.
  [[nodiscard]] std::string_view text_view(int column) const;
  [[nodiscard]] std::string text(int column) const { return std::string(text_view(column)); }
  [[nodiscard]] std::optional<std::string> optional_text(int column) const;
  [[nodiscard]] bool is_null(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

// One connection, used by one thread at a time. Opens (creating as needed) the file, readable by
// its owner only, in WAL mode with synchronous=FULL and a busy timeout, so that the server and the
// administration commands can share it.
class Connection {
 public:
  explicit Connection(const std::filesystem::path& file);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void exec(std::string_view sql);
  // The connection's prepared statement for `sql`, reset and with its bindings cleared.
  Statement prepare(std::string_view sql);
  [[nodiscard]] sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*, std::less<>> statements_;
};

// A connection shared by several threads: callers hold `lock()` for the duration of a statement
// or transaction.
class Database {
 public:
  explicit Database(const std::filesystem::path& file) : connection_(file) {}

  [[nodiscard]] std::unique_lock<std::recursive_mutex> lock() { return std::unique_lock(mutex_); }
  void exec(std::string_view sql) { connection_.exec(sql); }
  Statement prepare(std::string_view sql) { return connection_.prepare(sql); }

 private:
  Connection connection_;
  std::recursive_mutex mutex_;
};

// BEGIN IMMEDIATE … COMMIT under the database's lock, rolled back when destroyed without commit().
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Database& db_;
  std::unique_lock<std::recursive_mutex> lock_;
  bool done_ = false;
};

// The server's own tables of one data folder (data_dir/platform.db), opened once per process and
// shared.
std::shared_ptr<Database> open_platform_database(const std::filesystem::path& data_dir);

}  // namespace quorvel::sqlite
