/*
 * Finds documents by path in the documents table and turns their rows into Document values. A path
 * is split into the collection and id that key the table, and the row found is decoded, unless a
 * caller's DecodedDocuments already has that version. The writer's reads, including those of the
 * access rules, try a DocumentCache first. A missing row is a successful result holding just the
 * path, while undecodable data is an error.
 */
#include "store/sqlite/rows.h"
#include "store/value_codec.h"

#include <nlohmann/json.hpp>

namespace quorvel::store::sqlite {

namespace {

// Cuts at the last slash: "a/b/c" gives "a/b" and "c". Without a slash both halves are the whole
// path, because npos + 1 wraps to 0.
std::pair<std::string, std::string> split_path(std::string_view path) {
  const auto slash = path.rfind('/');
  return {std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

Status undecodable(const std::string& path) {
  return {Code::kInternal, "Document enregistré illisible.", {{"path", path}}};
}

}  // namespace

std::optional<Document> read_row(std::string path, quorvel::sqlite::Statement& row,
                                 int first_column) {
  Map data;
  if (!decodes(row.text_view(first_column), data)) return std::nullopt;
  Document document;
  document.path = std::move(path);
  document.exists = true;
  document.data = std::make_shared<const Map>(std::move(data));
  document.create_time = Timestamp::from_micros(row.integer(first_column + 1));
  document.update_time = Timestamp::from_micros(row.integer(first_column + 2));
  document.version = row.integer(first_column + 3);
  return document;
}

Result<Document> read_document(quorvel::sqlite::Connection& db, std::string_view path,
                               UndecodableLog& log, DecodedDocuments* decoded) {
  auto [collection, id] = split_path(path);
  auto statement = db.prepare(
      "SELECT data, create_time, update_time, version FROM documents WHERE collection = ?1 AND id "
      "= ?2");
  statement.bind(1, collection).bind(2, id);
  if (!statement.step()) {
    Document absent;
    absent.path = std::string(path);
    return absent;
  }
  const std::string at(path);
  if (decoded != nullptr) {
    // The row is fetched even on a hit, since its version column tells whether the decoded copy is
    // still current.
    if (auto known = decoded->find(at, statement.integer(3))) {
      statement.reset();
      return std::move(*known);
    }
  }
  const auto stored_bytes = statement.text_view(0).size();
  auto document = read_row(at, statement, 0);
  if (document && decoded != nullptr && stored_bytes >= DecodedDocuments::kMinStoredBytes) {
    document->encoded = std::make_shared<const EncodedData>(
        EncodedData{document->data, std::string(statement.text_view(0))});
  }
  // Views into the row's text end with this reset, so the size and the encoded copy are taken
  // before it.
  statement.reset();
  if (!document) {
    log.report(at);
    return undecodable(at);
  }
  if (decoded != nullptr) decoded->put(*document, stored_bytes);
  return std::move(*document);
}

Result<Document> read_cached(quorvel::sqlite::Connection& db, DocumentCache& cache,
                             std::string_view path, UndecodableLog& log) {
  if (auto cached = cache.find(path)) return std::move(*cached);
  auto document = read_document(db, path, log);
  // An absent document is cached too, as its result is ok; errors are not, so a later read tries
  // again.
  if (document.ok()) cache.put(*document);
  return document;
}

Result<Document> WriterReadView::get(std::string_view path) {
  auto parsed = parse_document_path(path);
  if (!parsed.ok()) return parsed.status();
  return read_cached(db_, cache_, path, log_);
}

}  // namespace quorvel::store::sqlite
