// Documents read from the PostgreSQL engine's rows.
#pragma once

#include "store/postgres/connection.h"
#include "store/sqlite/decoded_documents.h"
#include "store/sqlite/document_cache.h"
#include "store/store.h"
#include "store/stored_data.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::store::postgres {

// The columns a document is read from, in the order read_row() expects them.
inline constexpr const char* kDocumentColumns = "data, create_time, update_time, version";

// The document of a row (kDocumentColumns from `first_column` on), or nothing when its data
// cannot be decoded.
std::optional<Document> read_row(std::string path, const Rows& rows, int row, int first_column);

// The document at `path`, absent or not; an undecodable one is an error. With `decoded`, a large
// document already decoded at the stored version is not decoded again.
Result<Document> read_document(Connection& db, std::string_view path, UndecodableLog& log,
                               sqlite::DecodedDocuments* decoded = nullptr);

// What a commit reads while it is checked: the documents its earlier writes left (none of its
// rows is written before every write passed), else the writer's open transaction, which holds the
// commits of the group before it, read through the writer's cache. The access rules read through
// it too.
class WriterReadView : public ReadView {
 public:
  WriterReadView(Connection& db, sqlite::DocumentCache& cache, UndecodableLog& log)
      : db_(db), cache_(cache), log_(log) {}
  Result<Document> get(std::string_view path) override;
  // Same, for a path known to be valid.
  Result<Document> current(std::string_view path);
  // Records what one of the commit's writes left at its path.
  void record(const Document& after) { written_.insert_or_assign(after.path, after); }

 private:
  Connection& db_;
  sqlite::DocumentCache& cache_;
  UndecodableLog& log_;
  std::map<std::string, Document, std::less<>> written_;
};

}  // namespace quorvel::store::postgres
