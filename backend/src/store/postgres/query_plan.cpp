#include "store/postgres/query_plan.h"

#include "store/index_keys.h"
#include "store/postgres/rows.h"
#include "store/query_results.h"

#include <algorithm>

namespace quorvel::store::postgres {

namespace {

// Pages of rows read in time order: enough for most limits in one round trip.
constexpr int kTimePage = 100;

// Whether the query is ordered first by the time-ordered field and has a limit: only the
// documents that can be in its result are then read.
bool reads_in_time_order(const Query& query) {
  return query.limit && !query.order_by.empty() && query.order_by[0].field.size() == 1 &&
         query.order_by[0].field[0] == kTimeOrderedField;
}

// Keeps the document of a row when it belongs to the query; true when it was kept.
bool keep_row(const Query& query, const Rows& rows, int row,
              const std::function<bool(const Document&)>& visible, UndecodableLog& log,
              std::vector<Document>& found) {
  const std::string path = query.collection.text + "/" + std::string(rows.text(row, 0));
  auto document = read_row(path, rows, row, 1);
  if (!document) {
    log.report(path);
    return false;
  }
  if (!belongs_to_result(query, *document, visible)) return false;
  found.push_back(std::move(*document));
  return true;
}

std::vector<Document> run_in_time_order(Connection& db, const Query& query,
                                        const std::function<bool(const Document&)>& visible,
                                        UndecodableLog& log) {
  const bool descending = query.order_by[0].descending;
  std::vector<Document> found;
  // Documents without a timestamp there sort before or after all timestamps: all are candidates.
  const std::string columns = std::string("SELECT id, ") + kDocumentColumns + ", created_at";
  const auto untimed =
      db.run(columns + " FROM documents WHERE collection = $1 AND created_at IS NULL",
             Params().text(query.collection.text));
  for (int row = 0; row < untimed.size(); ++row) keep_row(query, untimed, row, visible, log, found);
  // Then the timestamps in order, page after page, until `limit` documents of the query are found
  // and the next microsecond can hold none of the first `limit` (every document of later ones
  // comes after them). Timestamps sharing a microsecond are all read: the final sort orders them.
  const std::string order = descending ? " ORDER BY created_at DESC, id DESC LIMIT $2"
                                       : " ORDER BY created_at ASC, id ASC LIMIT $2";
  const std::string first_page =
      columns + " FROM documents WHERE collection = $1 AND created_at IS NOT NULL" + order;
  const std::string next_page =
      columns + " FROM documents WHERE collection = $1 AND " +
      (descending ? "(created_at, id) < ($3, $4)" : "(created_at, id) > ($3, $4)") + order;
  std::size_t kept = 0;
  std::optional<std::int64_t> boundary;
  std::optional<std::pair<std::int64_t, std::string>> last;
  for (;;) {
    Params params;
    params.text(query.collection.text).integer(std::int64_t{kTimePage});
    if (last) params.integer(last->first).text(last->second);
    const auto rows = db.run(last ? next_page : first_page, params);
    for (int row = 0; row < rows.size(); ++row) {
      const std::int64_t micros = rows.integer(row, 5);
      if (boundary && micros != *boundary) return found;
      if (keep_row(query, rows, row, visible, log, found) && ++kept == *query.limit) {
        boundary = micros;
      }
    }
    if (rows.size() < kTimePage) return found;
    last.emplace(rows.integer(rows.size() - 1, 5), std::string(rows.text(rows.size() - 1, 0)));
  }
}

}  // namespace

std::vector<Document> run_query(Connection& db, const Query& query,
                                const std::vector<std::string>& indexed_fields,
                                const std::function<bool(const Document&)>& visible,
                                UndecodableLog& log) {
  if (reads_in_time_order(query)) {
    auto found = run_in_time_order(db, query, visible, log);
    order_and_limit(query, found);
    return found;
  }
  std::string sql = std::string("SELECT d.id, d.") + kDocumentColumns;
  Params params;
  params.text(query.collection.text);
  for (const auto& filter : query.filters) {
    if (filter.field.size() != 1 || std::find(indexed_fields.begin(), indexed_fields.end(),
                                              filter.field[0]) == indexed_fields.end()) {
      continue;
    }
    auto keys = filter_keys(filter);
    if (!keys) continue;
    if (keys->empty()) return {};  // `in` an empty list matches nothing
    // Only placeholders go into the text: one per key, at most kMaxInValues.
    sql +=
        " FROM document_keys k JOIN documents d ON d.collection = k.collection AND d.id = k.id "
        "WHERE k.collection = $1 AND k.field = $2 AND k.key IN (";
    params.text(filter.field[0]);
    for (std::size_t i = 0; i < keys->size(); ++i) {
      sql += (i == 0 ? "$" : ", $") + std::to_string(i + 3);
      params.text((*keys)[i]);
    }
    sql += ")";
    break;
  }
  if (params.values().size() == 1) sql += " FROM documents d WHERE d.collection = $1";
  const auto rows = db.run(sql, params);
  std::vector<Document> found;
  for (int row = 0; row < rows.size(); ++row) keep_row(query, rows, row, visible, log, found);
  order_and_limit(query, found);
  return found;
}

}  // namespace quorvel::store::postgres
