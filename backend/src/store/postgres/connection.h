// A thin RAII layer over libpq for the PostgreSQL engine. Statements take their values as
// parameters only (never spliced into the SQL text) and are prepared once per connection.
//
// Failures (a lost server, a refused statement) throw postgres::Error; callers turn them into
// `internal` or `unavailable`.
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvel::store::postgres {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The values of a statement's $1, $2, … in order, in PostgreSQL's text form.
class Params {
 public:
  Params& text(std::string_view value);
  Params& integer(std::int64_t value);
  Params& integer(std::optional<std::int64_t> value);  // NULL when empty
  [[nodiscard]] const std::vector<std::optional<std::string>>& values() const { return values_; }

 private:
  std::vector<std::optional<std::string>> values_;
};

// The rows a statement returned (text form).
class Rows {
 public:
  explicit Rows(PGresult* result) : result_(result) {}
  // False when the statement failed (or libpq had no memory for its result).
  [[nodiscard]] bool succeeded() const;
  [[nodiscard]] int size() const { return PQntuples(result_.get()); }
  [[nodiscard]] bool empty() const { return size() == 0; }
  // Valid while the Rows live.
  [[nodiscard]] std::string_view text(int row, int column) const;
  [[nodiscard]] std::int64_t integer(int row, int column) const;
  [[nodiscard]] bool is_null(int row, int column) const;

 private:
  struct Clear {
    void operator()(PGresult* result) const { PQclear(result); }
  };
  std::unique_ptr<PGresult, Clear> result_;
};

// One connection, used by one thread at a time.
class Connection {
 public:
  // Connects with a libpq connection string (`postgres://…` or `host=… dbname=…`).
  explicit Connection(const std::string& conninfo);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs SQL without parameters (one or more statements, none returning rows that matter).
  void exec(const std::string& sql);
  // Runs one statement with parameters, prepared on first use.
  Rows run(const std::string& sql, const Params& params = {});
  // False once the server is gone: the connection is then of no further use.
  [[nodiscard]] bool alive() const;

 private:
  [[nodiscard]] Error error(std::string_view doing) const;

  PGconn* conn_ = nullptr;
  std::unordered_map<std::string, std::string> prepared_;  // SQL text -> statement name
};

}  // namespace quorvel::store::postgres
