/*
 * Prepares the database when a store opens: checks its encoding, then creates the missing tables
 * and aligns the index keys in a single transaction, so that a failure leaves nothing half done.
 * The table keyed_fields records which fields document_keys covers; comparing it with the
 * configured fields tells which keys to delete and which to compute.
 */
#include "store/postgres/schema.h"

#include "store/index_keys.h"
#include "store/stored_data.h"

#include <algorithm>

namespace quorvel::store::postgres {

namespace {

// Serialises the schema's creation between processes opening the same database.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7262023311)";

// "C" collation: ids and paths order by their bytes, as in the SQLite engine.
const char* const kTables = R"sql(
CREATE TABLE IF NOT EXISTS documents (
  collection TEXT COLLATE "C" NOT NULL,
  id TEXT COLLATE "C" NOT NULL,
  data TEXT NOT NULL,
  create_time BIGINT NOT NULL,
  update_time BIGINT NOT NULL,
  version BIGINT NOT NULL,
  created_at BIGINT,
  PRIMARY KEY (collection, id)
);
CREATE INDEX IF NOT EXISTS documents_in_time ON documents (collection, created_at, id);
CREATE TABLE IF NOT EXISTS document_keys (
  collection TEXT COLLATE "C" NOT NULL,
  id TEXT COLLATE "C" NOT NULL,
  field TEXT COLLATE "C" NOT NULL,
  key TEXT COLLATE "C" NOT NULL,
  PRIMARY KEY (collection, id, field),
  FOREIGN KEY (collection, id) REFERENCES documents (collection, id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS document_keys_by_value ON document_keys (collection, field, key);
CREATE TABLE IF NOT EXISTS keyed_fields (
  field TEXT COLLATE "C" PRIMARY KEY
);
CREATE TABLE IF NOT EXISTS store_state (
  one BOOLEAN PRIMARY KEY DEFAULT TRUE CHECK (one),
  sequence BIGINT NOT NULL,
  commit_time BIGINT NOT NULL
);
INSERT INTO store_state (sequence, commit_time) VALUES (0, 0) ON CONFLICT DO NOTHING;
CREATE TABLE IF NOT EXISTS trigger_outbox (
  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  handler TEXT NOT NULL,
  path TEXT NOT NULL,
  before TEXT NOT NULL,
  after TEXT NOT NULL,
  sequence BIGINT NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0
);
)sql";

// Gives every stored document its keys of `fields`.
void add_keys(Connection& db, const std::vector<std::string>& fields) {
  // Goes through every stored document, so the cost grows with the store; this is reached only
  // when a field is newly indexed.
  const auto documents = db.run("SELECT collection, id, data FROM documents");
  Map data;
  for (int row = 0; row < documents.size(); ++row) {
    if (!decodes(documents.text(row, 2), data)) continue;  // reads leave it out anyway
    // `fields` must hold only fields that have no keys yet: the INSERT is a plain one, and the
    // primary key (collection, id, field) would refuse a second key.
    for (const auto& [field, key] : index_keys(&data, fields)) {
      db.run(
          "INSERT INTO document_keys (collection, id, field, key) VALUES ($1, $2, $3, $4)",
          Params().text(documents.text(row, 0)).text(documents.text(row, 1)).text(field).text(key));
    }
  }
}

// With `a` and `b` recorded and `b` and `c` configured, the keys of `a` are deleted, those of `b`
// stay untouched and those of `c` are computed from the stored documents.
void align_keyed_fields(Connection& db, const std::vector<std::string>& indexed_fields) {
  const auto known = db.run("SELECT field FROM keyed_fields");
  std::vector<std::string> keyed;
  keyed.reserve(static_cast<std::size_t>(known.size()));
  for (int row = 0; row < known.size(); ++row) keyed.emplace_back(known.text(row, 0));
  for (const auto& field : keyed) {
    if (std::find(indexed_fields.begin(), indexed_fields.end(), field) != indexed_fields.end()) {
      continue;
    }
    db.run("DELETE FROM document_keys WHERE field = $1", Params().text(field));
    db.run("DELETE FROM keyed_fields WHERE field = $1", Params().text(field));
  }
  std::vector<std::string> added;
  // A field listed twice is added once: a second row would violate the primary key of
  // keyed_fields.
  for (const auto& field : indexed_fields) {
    if (std::find(keyed.begin(), keyed.end(), field) != keyed.end() ||
        std::find(added.begin(), added.end(), field) != added.end()) {
      continue;
    }
    added.push_back(field);
    db.run("INSERT INTO keyed_fields (field) VALUES ($1)", Params().text(field));
  }
  // One pass over the documents serves all the added fields together.
  if (!added.empty()) add_keys(db, added);
}

}  // namespace

void create_schema(Connection& db, const std::vector<std::string>& indexed_fields) {
  // Any key of any language, emoji included, must be storable: a database in another encoding
  // would refuse some documents at commit time.
  const auto encoding = db.run("SHOW server_encoding");
  if (encoding.empty() || encoding.text(0, 0) != "UTF8") {
    throw Error("the database must use the UTF8 encoding (CREATE DATABASE … ENCODING 'UTF8')");
  }
  db.exec("BEGIN");
  try {
    // Must come before the tables: two processes running CREATE TABLE IF NOT EXISTS at the same
    // moment can still collide. The lock has no unlock of its own, as it ends with the
    // transaction, committed or rolled back.
    db.exec(kSchemaLock);
    db.exec(kTables);
    align_keyed_fields(db, indexed_fields);
    db.exec("COMMIT");
  } catch (const Error&) {
    try {
      // On a lost connection there is nothing to send: the server drops the open transaction
      // itself.
      if (db.alive()) db.exec("ROLLBACK");
    } catch (const Error&) {  // the first error says more
    }
    throw;
  }
}

}  // namespace quorvel::store::postgres
