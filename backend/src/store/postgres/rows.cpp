/*
 * Turns rows of the documents table into Document values and gives a commit its own view of the
 * store while it is checked. A read by path has three outcomes: an absent document, a decoded one,
 * or an error when the stored data cannot be decoded. The commit's view looks first at what its
 * own earlier writes left, then in the writer's cache, and only then in the database.
 */
#include "store/postgres/rows.h"

#include "store/path.h"

#include <nlohmann/json.hpp>

namespace quorvel::store::postgres {

std::optional<Document> read_row(std::string path, const Rows& rows, int row, int first_column) {
  Map data;
  if (!decodes(rows.text(row, first_column), data)) return std::nullopt;
  Document document;
  document.path = std::move(path);
  document.exists = true;
  document.data = std::make_shared<const Map>(std::move(data));
  document.create_time = Timestamp::from_micros(rows.integer(row, first_column + 1));
  document.update_time = Timestamp::from_micros(rows.integer(row, first_column + 2));
  document.version = rows.integer(row, first_column + 3);
  return document;
}

Result<Document> read_document(Connection& db, std::string_view path, UndecodableLog& log,
                               sqlite::DecodedDocuments* decoded) {
  // The last slash splits the path: `a/b/c/d` is the id `d` in the collection `a/b/c`.
  const auto slash = path.rfind('/');
  const auto rows = db.run(std::string("SELECT ") + kDocumentColumns +
                               " FROM documents WHERE collection = $1 AND id = $2",
                           Params().text(path.substr(0, slash)).text(path.substr(slash + 1)));
  std::string at(path);
  if (rows.empty()) {
    Document absent;
    absent.path = std::move(at);
    return absent;
  }
  if (decoded != nullptr) {
    if (auto known = decoded->find(at, rows.integer(0, 3))) return std::move(*known);
  }
  auto document = read_row(at, rows, 0, 0);
  if (!document) {
    log.report(at);
    return Status{Code::kInternal, "Document enregistré illisible.", {{"path", at}}};
  }
  // The size that counts is that of the stored text: a smaller document carries no encoded text
  // and is not kept in `decoded`.
  const auto stored_bytes = rows.text(0, 0).size();
  if (decoded != nullptr && stored_bytes >= sqlite::DecodedDocuments::kMinStoredBytes) {
    document->encoded = std::make_shared<const EncodedData>(
        EncodedData{document->data, std::string(rows.text(0, 0))});
    decoded->put(*document, stored_bytes);
  }
  return std::move(*document);
}

Result<Document> WriterReadView::get(std::string_view path) {
  auto parsed = parse_document_path(path);
  if (!parsed.ok()) return parsed.status();
  return current(path);
}

Result<Document> WriterReadView::current(std::string_view path) {
  // The commit's own writes come first: until all of them are checked, the cache and the database
  // still hold the state before it.
  if (const auto found = written_.find(path); found != written_.end()) return found->second;
  if (auto cached = cache_.find(path)) return std::move(*cached);
  auto document = read_document(db_, path, log_);
  // An absent document is cached too; an error is not, so the next read tries again.
  if (document.ok()) cache_.put(*document);
  return document;
}

}  // namespace quorvel::store::postgres
