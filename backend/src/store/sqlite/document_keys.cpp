/*
 * Maintains the rows of document_keys, and the list in keyed_fields of which fields they cover.
 * align_keyed_fields brings both in line with a wanted set of fields, filling new ones from the
 * stored documents. After that, single document writes go through update_document_keys and
 * deletions through delete_document_keys. Nothing here opens a transaction, so the caller's must
 * span the document change and its key change, or the two could part.
 */
#include "store/sqlite/document_keys.h"

#include "store/stored_data.h"

#include <algorithm>

namespace quorvel::store::sqlite {

namespace {

bool contains(const std::vector<std::string>& fields, const std::string& field) {
  return std::find(fields.begin(), fields.end(), field) != fields.end();
}

// Returns a pointer into `keys`, valid as long as that list is unchanged, or null when the
// document has no key for the field.
const std::string* key_of(const FieldKeys& keys, const std::string& field) {
  for (const auto& [name, key] : keys) {
    if (name == field) return &key;
  }
  return nullptr;
}

// An upsert, so the same call serves a first key and a changed one.
void put_key(quorvel::sqlite::Connection& db, std::string_view collection, std::string_view id,
             std::string_view field, std::string_view key) {
  auto statement = db.prepare(
      "INSERT INTO document_keys (collection, id, field, key) VALUES (?1, ?2, ?3, ?4) "
      "ON CONFLICT (collection, id, field) DO UPDATE SET key = excluded.key");
  statement.bind(1, collection).bind(2, id).bind(3, field).bind(4, key);
  statement.step();
}

// Gives every stored document its keys of `fields`.
void add_keys(quorvel::sqlite::Connection& db, const std::vector<std::string>& fields) {
  auto documents = db.prepare("SELECT collection, id, data FROM documents");
  Map data;
  while (documents.step()) {
    if (!decodes(documents.text_view(2), data)) continue;  // reads leave it out anyway
    for (const auto& [field, key] : index_keys(&data, fields)) {
      put_key(db, documents.text_view(0), documents.text_view(1), field, key);
    }
  }
  documents.reset();
}

}  // namespace

std::vector<std::string> read_keyed_fields(quorvel::sqlite::Connection& db) {
  std::vector<std::string> fields;
  auto statement = db.prepare("SELECT field FROM keyed_fields ORDER BY field");
  while (statement.step()) fields.emplace_back(statement.text_view(0));
  statement.reset();
  return fields;
}

// With y and z keyed and x and y wanted, z loses its keys, x is filled in and y is left alone.
void align_keyed_fields(quorvel::sqlite::Connection& db,
                        const std::vector<std::string>& indexed_fields) {
  // Read once before any change; both loops compare against this list.
  const auto keyed = read_keyed_fields(db);
  for (const auto& field : keyed) {
    if (contains(indexed_fields, field)) continue;
    auto keys = db.prepare("DELETE FROM document_keys WHERE field = ?1");
    keys.bind(1, field);
    keys.step();
    auto known = db.prepare("DELETE FROM keyed_fields WHERE field = ?1");
    known.bind(1, field);
    known.step();
  }
  std::vector<std::string> added;
  for (const auto& field : indexed_fields) {
    // The check against `added` lets a field listed twice be inserted only once.
    if (contains(keyed, field) || contains(added, field)) continue;
    added.push_back(field);
    auto known = db.prepare("INSERT INTO keyed_fields (field) VALUES (?1)");
    known.bind(1, field);
    known.step();
  }
  // All new fields are filled in one pass over the documents, however many there are; with none,
  // the table is not read.
  if (!added.empty()) add_keys(db, added);
}

// Going from {a:1, b:2} to {a:1, c:3} writes c, deletes b and does not touch a's row.
void update_document_keys(quorvel::sqlite::Connection& db, std::string_view collection,
                          std::string_view id, const FieldKeys& before, const FieldKeys& after) {
  for (const auto& [field, key] : after) {
    const std::string* old_key = key_of(before, field);
    if (old_key == nullptr || *old_key != key) put_key(db, collection, id, field, key);
  }
  // The first loop covered the fields that still have a key; what is left are fields whose key
  // vanished.
  for (const auto& [field, key] : before) {
    if (key_of(after, field) != nullptr) continue;
    auto statement =
        db.prepare("DELETE FROM document_keys WHERE collection = ?1 AND id = ?2 AND field = ?3");
    statement.bind(1, collection).bind(2, id).bind(3, std::string_view(field));
    statement.step();
  }
}

void delete_document_keys(quorvel::sqlite::Connection& db, std::string_view collection,
                          std::string_view id) {
  auto statement = db.prepare("DELETE FROM document_keys WHERE collection = ?1 AND id = ?2");
  statement.bind(1, collection).bind(2, id);
  statement.step();
}

}  // namespace quorvel::store::sqlite
