#include "store/sqlite/query_plan.h"

#include "store/query_results.h"
#include "store/sqlite/schema.h"

#include <algorithm>
#include <optional>

namespace quorvel::store::sqlite {

namespace {

using quorvel::sqlite::Statement;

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

std::vector<Document> run_in_time_order(quorvel::sqlite::Connection& db, const Query& query,
                                        const std::string& field,
                                        const std::function<bool(const Document&)>& visible,
                                        UndecodableLog& log) {
  const bool descending = query.order_by[0].descending;
  const std::string seconds = seconds_expression(field);
  const std::string prefix = query.collection.text + "/";
  std::vector<Document> found;
  // Keeps the document when it belongs to the query; true when it was kept.
  const auto keep = [&](Statement& statement) {
    auto read = read_row(prefix + std::string(statement.text_view(0)), statement, 1);
    if (!read) {
      log.report(prefix + std::string(statement.text_view(0)));
      return false;
    }
    const auto view = read->view();
    if (!matches(query, view) || !after_cursor(query, view)) return false;
    if (visible && !visible(*read)) return false;
    found.push_back(std::move(*read));
    return true;
  };
  // Documents without a timestamp there sort before or after all timestamps: all are candidates.
  // Named index: left to itself SQLite reads the whole collection by its key for IS NULL.
  auto untimed = db.prepare(
      "SELECT id, data, create_time, update_time, version FROM documents INDEXED BY "
      "documents_in_time_" +
      field + " WHERE collection = ?1 AND " + seconds + " IS NULL");
  untimed.bind(1, std::string_view(query.collection.text));
  while (untimed.step()) keep(untimed);
  untimed.reset();
  // Then the timestamps in order, until `limit` documents of the query are found and the next
  // second can hold none of the first `limit` (every document of later seconds comes after them).
  auto timed = db.prepare("SELECT id, data, create_time, update_time, version, " + seconds +
                          " FROM documents WHERE collection = ?1 AND " + seconds +
                          " IS NOT NULL ORDER BY " + seconds + (descending ? " DESC" : " ASC"));
  timed.bind(1, std::string_view(query.collection.text));
  std::size_t kept = 0;
  std::optional<std::int64_t> boundary;
  while (timed.step()) {
    const std::int64_t second = timed.integer(5);
    if (boundary && second != *boundary) break;
    if (keep(timed) && ++kept == query.limit.value_or(0)) boundary = second;
  }
  timed.reset();
  order_and_limit(query, found);
  return found;
}

// The time field a query is ordered by first, when the engine keeps it in order and the query has
// a limit: only the documents that can be in its result are then read.
const std::string* ordered_time_field(const Query& query) {
  if (!query.limit || query.order_by.empty() || query.order_by[0].field.size() != 1) return nullptr;
  for (const auto& field : ordered_time_fields()) {
    if (query.order_by[0].field[0] == field) return &field;
  }
  return nullptr;
}

}  // namespace

std::vector<Document> run_query(quorvel::sqlite::Connection& db, const Query& query,
                                const std::vector<std::string>& indexed_fields,
                                const std::function<bool(const Document&)>& visible,
                                UndecodableLog& log) {
  if (const auto* field = ordered_time_field(query)) {
    return run_in_time_order(db, query, *field, visible, log);
  }
  std::vector<Document> found;
  std::string sql =
      "SELECT id, data, create_time, update_time, version FROM documents WHERE collection = ?1";
  const Filter* indexed = indexable_filter(query, indexed_fields);
  std::size_t values = 0;
  if (indexed != nullptr) {
    values = indexed->op == Filter::Op::kIn ? indexed->value.as_array().size() : 1;
    sql += " AND " + index_expression(indexed->field[0]) + " IN (";
    for (std::size_t i = 0; i < values; ++i) sql += (i == 0 ? "?" : ",?") + std::to_string(i + 2);
    sql += ")";
  }
  auto statement = db.prepare(sql);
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
      log.report(prefix + std::string(statement.text_view(0)));
      continue;
    }
    Document& document = *read;
    const auto view = document.view();
    if (!matches(query, view) || !after_cursor(query, view)) continue;
    if (visible && !visible(document)) continue;
    found.push_back(std::move(document));
  }
  statement.reset();
  order_and_limit(query, found);
  return found;
}

}  // namespace quorvel::store::sqlite
