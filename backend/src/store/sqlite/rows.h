// Documents read from the SQLite engine's rows.
#pragma once

#include "common/sqlite.h"
#include "store/sqlite/decoded_documents.h"
#include "store/sqlite/document_cache.h"
#include "store/store.h"
#include "store/stored_data.h"

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::store::sqlite {

// The document of a row (data, create_time, update_time, version from `first_column` on), or
// nothing when its data cannot be decoded.
std::optional<Document> read_row(std::string path, quorvel::sqlite::Statement& row,
                                 int first_column);

// The document at `path`, absent or not; an undecodable one is an error. With `decoded`, a large
// document already decoded at the stored version is not decoded again.
Result<Document> read_document(quorvel::sqlite::Connection& db, std::string_view path,
                               UndecodableLog& log, DecodedDocuments* decoded = nullptr);

// Reads through the writer's cache: a document read once in the transaction is not read again.
Result<Document> read_cached(quorvel::sqlite::Connection& db, DocumentCache& cache,
                             std::string_view path, UndecodableLog& log);

// What the access rules read during a commit: the writer's transaction, through its cache.
class WriterReadView : public ReadView {
 public:
  WriterReadView(quorvel::sqlite::Connection& db, DocumentCache& cache, UndecodableLog& log)
      : db_(db), cache_(cache), log_(log) {}
  Result<Document> get(std::string_view path) override;

 private:
  quorvel::sqlite::Connection& db_;
  DocumentCache& cache_;
  UndecodableLog& log_;
};

}  // namespace quorvel::store::sqlite
