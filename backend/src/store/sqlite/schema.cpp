#include "store/sqlite/schema.h"

#include "store/sqlite/document_keys.h"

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
CREATE TABLE IF NOT EXISTS document_keys (
  collection TEXT NOT NULL,
  id TEXT NOT NULL,
  field TEXT NOT NULL,
  key TEXT NOT NULL,
  PRIMARY KEY (collection, id, field)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS document_keys_by_value ON document_keys (collection, field, key, id);
CREATE TABLE IF NOT EXISTS keyed_fields (
  field TEXT PRIMARY KEY
) WITHOUT ROWID;
)sql";

// Earlier data folders indexed each field by an expression on the JSON text, which SQLite
// evaluated on every write of every document: first full (documents_by_), then partial
// (documents_with_). The side table replaces both.
void drop_expression_indexes(quorvel::sqlite::Connection& db) {
  std::vector<std::string> names;
  auto statement = db.prepare(
      "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'documents' AND "
      "(name GLOB 'documents_by_*' OR name GLOB 'documents_with_*')");
  while (statement.step()) names.emplace_back(statement.text_view(0));
  statement.reset();
  for (const auto& name : names) db.exec("DROP INDEX IF EXISTS \"" + name + "\"");
}

}  // namespace

const std::vector<std::string>& ordered_time_fields() {
  static const std::vector<std::string> fields = {"createdAt"};
  return fields;
}

std::string seconds_expression(std::string_view field) {
  return "json_extract(data, '$.\"" + std::string(field) + "\".\"$timestamp\".seconds')";
}

void create_schema(quorvel::sqlite::Connection& db,
                   const std::vector<std::string>& indexed_fields) {
  // One transaction: another process opening the file at the same time waits, then finds the
  // keys filled.
  db.exec("BEGIN IMMEDIATE");
  try {
    db.exec(kSchema);
    for (const auto& field : ordered_time_fields()) {
      // Not partial: documents without a timestamp there (NULL) are found through it too.
      db.exec("CREATE INDEX IF NOT EXISTS documents_in_time_" + field +
              " ON documents (collection, " + seconds_expression(field) + ")");
    }
    drop_expression_indexes(db);
    align_keyed_fields(db, indexed_fields);
    db.exec("COMMIT");
  } catch (const quorvel::sqlite::Error&) {
    try {
      db.exec("ROLLBACK");
    } catch (const quorvel::sqlite::Error&) {  // the first error says more
    }
    throw;
  }
}

}  // namespace quorvel::store::sqlite
