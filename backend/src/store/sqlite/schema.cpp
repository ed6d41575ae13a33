#include "store/sqlite/schema.h"

namespace quorvel::store::sqlite {

namespace {

const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS documents (
  collection TEXT NOT NULL,
  id TEXT NOT NULL,
  data TEXT NOT NULL,
  create_time INTEGER NOT NULL,
  update_time INTEGER NOT NULL,
  version INTEGER NOT NULL,
  PRIMARY KEY (collection, id)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS store_meta (
  key TEXT PRIMARY KEY,
  value INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS trigger_outbox (
  id INTEGER PRIMARY KEY,
  handler TEXT NOT NULL,
  path TEXT NOT NULL,
  before TEXT NOT NULL,
  after TEXT NOT NULL,
  sequence INTEGER NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0
);
)sql";

}  // namespace

std::string index_expression(std::string_view field) {
  return "json_extract(data, '$.\"" + std::string(field) + "\"')";
}

const std::vector<std::string>& ordered_time_fields() {
  static const std::vector<std::string> fields = {"createdAt"};
  return fields;
}

std::string seconds_expression(std::string_view field) {
  return "json_extract(data, '$.\"" + std::string(field) + "\".\"$timestamp\".seconds')";
}

void create_schema(quorvel::sqlite::Connection& db,
                   const std::vector<std::string>& indexed_fields) {
  db.exec(kSchema);
  for (const auto& field : ordered_time_fields()) {
    // Not partial: documents without a timestamp there (NULL) are found through it too.
    db.exec("CREATE INDEX IF NOT EXISTS documents_in_time_" + field +
            " ON documents (collection, " + seconds_expression(field) + ")");
  }
  for (const auto& field : indexed_fields) {
    // Partial: a document without the field costs its writes nothing in this index (most
    // documents carry two or three of these fields). Replaces the full index of earlier data
    // folders.
    db.exec("DROP INDEX IF EXISTS documents_by_" + field);
    db.exec("CREATE INDEX IF NOT EXISTS documents_with_" + field + " ON documents (collection, " +
            index_expression(field) + ") WHERE " + index_expression(field) + " IS NOT NULL");
  }
}

}  // namespace quorvel::store::sqlite
