#include "store/postgres/connection.h"

#include <charconv>
#include <vector>

namespace quorvel::store::postgres {

Params& Params::text(std::string_view value) {
  // Text-form parameters end at the first NUL byte: refused rather than silently cut.
  if (value.find('\0') != std::string_view::npos) throw Error("NUL byte in a statement value");
  values_.emplace_back(value);
  return *this;
}

Params& Params::integer(std::int64_t value) {
  values_.push_back(std::to_string(value));
  return *this;
}

bool Rows::succeeded() const {
  const auto status = PQresultStatus(result_.get());
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

Params& Params::integer(std::optional<std::int64_t> value) {
  if (!value) {
    values_.emplace_back();
    return *this;
  }
  return integer(*value);
}

bool Rows::is_null(int row, int column) const {
  return PQgetisnull(result_.get(), row, column) != 0;
}

std::string_view Rows::text(int row, int column) const {
  return {PQgetvalue(result_.get(), row, column),
          static_cast<std::size_t>(PQgetlength(result_.get(), row, column))};
}

std::int64_t Rows::integer(int row, int column) const {
  const auto value = text(row, column);
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size()) {
    throw Error("not an integer: " + std::string(value));
  }
  return number;
}

Connection::Connection(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
  if (conn_ == nullptr) throw Error("out of memory connecting to PostgreSQL");
  if (PQstatus(conn_) != CONNECTION_OK) {
    Error failure = error("connecting");
    PQfinish(conn_);
    conn_ = nullptr;
    throw failure;
  }
  // Notices ("relation already exists, skipping") are expected, not worth a line in the log.
  PQsetNoticeProcessor(
      conn_, [](void*, const char*) {}, nullptr);
}

Connection::~Connection() {
  if (conn_ != nullptr) PQfinish(conn_);
}

Error Connection::error(std::string_view doing) const {
  std::string message(PQerrorMessage(conn_));
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  return Error("PostgreSQL " + std::string(doing) + ": " + message);
}

void Connection::exec(const std::string& sql) {
  const Rows rows(PQexec(conn_, sql.c_str()));
  if (!rows.succeeded()) throw error("statement failed");
}

Rows Connection::run(const std::string& sql, const Params& params) {
  auto known = prepared_.find(sql);
  if (known == prepared_.end()) {
    const std::string name = "q" + std::to_string(prepared_.size() + 1);
    const Rows prepared(PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr));
    if (!prepared.succeeded()) throw error("preparing a statement");
    known = prepared_.emplace(sql, name).first;
  }
  std::vector<const char*> values;
  values.reserve(params.values().size());
  for (const auto& value : params.values()) values.push_back(value ? value->c_str() : nullptr);
  Rows rows(PQexecPrepared(conn_, known->second.c_str(), static_cast<int>(values.size()),
                           values.data(), nullptr, nullptr, 0));
  if (!rows.succeeded()) throw error("statement failed");
  return rows;
}

bool Connection::alive() const { return PQstatus(conn_) == CONNECTION_OK; }

}  // namespace quorvel::store::postgres
