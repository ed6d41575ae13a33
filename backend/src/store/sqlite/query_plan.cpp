#include "store/sqlite/query_plan.h"

#include "store/index_keys.h"
#include "store/query_results.h"
#include "store/sqlite/schema.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace quorvel::store::sqlite {

namespace {

using quorvel::sqlite::Statement;

// Whether the file holds the keys of `field`: a process opened with fewer fields drops them.
bool keyed(quorvel::sqlite::Connection& db, const std::string& field) {
  auto statement = db.prepare("SELECT 1 FROM keyed_fields WHERE field = ?1");
  statement.bind(1, std::string_view(field));
  const bool found = statement.step();
  statement.reset();
  return found;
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
  std::string sql = "SELECT d.id, d.data, d.create_time, d.update_time, d.version";
  std::optional<std::pair<std::string, std::vector<std::string>>> lookup;  // field, keys
  for (const auto& filter : query.filters) {
    if (filter.field.size() != 1 || std::find(indexed_fields.begin(), indexed_fields.end(),
                                              filter.field[0]) == indexed_fields.end()) {
      continue;
    }
    auto keys = filter_keys(filter);
    if (!keys || !keyed(db, filter.field[0])) continue;
    if (keys->empty()) return found;  // `in` an empty list matches nothing
    lookup.emplace(filter.field[0], std::move(*keys));
    break;
  }
  if (lookup) {
    // Only placeholders go into the text: one per key, at most kMaxInValues.
    sql +=
        " FROM document_keys k JOIN documents d ON d.collection = k.collection AND d.id = k.id "
        "WHERE k.collection = ?1 AND k.field = ?2 AND k.key IN (";
    for (std::size_t i = 0; i < lookup->second.size(); ++i) {
      sql += (i == 0 ? "?" : ", ?") + std::to_string(i + 3);
    }
    sql += ")";
  } else {
    sql += " FROM documents d WHERE d.collection = ?1";
  }
  auto statement = db.prepare(sql);
  statement.bind(1, std::string_view(query.collection.text));
  if (lookup) {
    statement.bind(2, std::string_view(lookup->first));
    for (std::size_t i = 0; i < lookup->second.size(); ++i) {
      statement.bind(static_cast<int>(i + 3), std::string_view(lookup->second[i]));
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
