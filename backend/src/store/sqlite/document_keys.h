// The SQLite engine's side table of index keys (document_keys): one row per document and indexed
// field holding a keyed value, indexed by (collection, field, key). The writer keeps it from the
// decoded documents, touching only the fields whose key a write changes, so that most writes cost
// no index work; `==` and `in` filters on those fields read through it.
#pragma once

#include "common/sqlite.h"
#include "store/index_keys.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::store::sqlite {

// The fields whose keys the file holds for every document. Every process writing to the file
// keeps the keys of these fields, whatever fields it was opened with.
std::vector<std::string> read_keyed_fields(quorvel::sqlite::Connection& db);

// Makes the file hold the keys of exactly `indexed_fields`: a field no longer indexed loses its
// keys, a new one gets the keys of every stored document. Runs inside the caller's transaction.
void align_keyed_fields(quorvel::sqlite::Connection& db,
                        const std::vector<std::string>& indexed_fields);

// Replaces a document's keys of `before` with those of `after` (both from index_keys with the same
// fields), writing only the fields whose key changed.
void update_document_keys(quorvel::sqlite::Connection& db, std::string_view collection,
                          std::string_view id, const FieldKeys& before, const FieldKeys& after);

// Removes every key of a deleted document.
void delete_document_keys(quorvel::sqlite::Connection& db, std::string_view collection,
                          std::string_view id);

}  // namespace quorvel::store::sqlite
