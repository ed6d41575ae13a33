#include "store/postgres/query_plan.h"

#include "store/postgres/index_keys.h"
#include "store/postgres/rows.h"
#include "store/query_results.h"

#include <algorithm>

namespace quorvel::store::postgres {

namespace {

// The keys of the filter an indexed field can narrow the scan with, if any.
std::optional<std::vector<std::string>> filter_keys(const Filter& filter) {
  std::vector<std::string> keys;
  const auto add = [&keys](const Value& value) {
    auto key = index_key(value);
    if (key) keys.push_back(std::move(*key));
    return key.has_value();
  };
  if (filter.op == Filter::Op::kEqual) {
    if (!add(filter.value)) return std::nullopt;
  } else if (filter.op == Filter::Op::kIn) {
    for (const auto& value : filter.value.as_array()) {
      if (!add(value)) return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  return keys;
}

}  // namespace

std::vector<Document> run_query(Connection& db, const Query& query,
                                const std::vector<std::string>& indexed_fields,
                                const std::function<bool(const Document&)>& visible,
                                UndecodableLog& log) {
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
  const std::string prefix = query.collection.text + "/";
  std::vector<Document> found;
  for (int row = 0; row < rows.size(); ++row) {
    auto document = read_row(prefix + std::string(rows.text(row, 0)), rows, row, 1);
    if (!document) {
      log.report(prefix + std::string(rows.text(row, 0)));
      continue;
    }
    if (belongs_to_result(query, *document, visible)) found.push_back(std::move(*document));
  }
  order_and_limit(query, found);
  return found;
}

}  // namespace quorvel::store::postgres
