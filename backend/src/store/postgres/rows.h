// Documents read from the PostgreSQL engine's rows.
#pragma once

#include "store/postgres/connection.h"
#include "store/sqlite/decoded_documents.h"
#include "store/store.h"
#include "store/stored_data.h"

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

// What the access rules read during a commit: the writer's open transaction, which holds the
// commit's earlier writes.
class WriterReadView : public ReadView {
 public:
  WriterReadView(Connection& db, UndecodableLog& log) : db_(db), log_(log) {}
  Result<Document> get(std::string_view path) override;

 private:
  Connection& db_;
  UndecodableLog& log_;
};

}  // namespace quorvel::store::postgres
