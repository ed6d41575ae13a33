/*
 * Gives callers the store in JSON. Reads encode each document to wire text and parse that text
 * back, while commit decodes JSON writes into a single store request. The free functions only
 * build or read JSON and never touch the store, so a caller can read a document, wrap a write in
 * unchanged_since and pass it to commit inside an array. Store failures come back as a status; a
 * missing document is a success with an empty optional.
 */
#include "support/documents.h"

#include "store/query.h"
#include "store/write.h"

namespace quorvel::functions {

Result<std::optional<nlohmann::json>> Documents::get(const std::string& path) {
  auto document = store_.get(path);
  if (!document.ok()) return document.status();
  if (!document->exists) return std::optional<nlohmann::json>();
  auto wire = nlohmann::json::parse(store::encode_document(*document));
  return std::optional<nlohmann::json>(std::move(wire["data"]));
}

Result<std::optional<StoredDocument>> Documents::read(const std::string& path) {
  auto document = store_.get(path);
  if (!document.ok()) return document.status();
  if (!document->exists) return std::optional<StoredDocument>();
  auto wire = nlohmann::json::parse(store::encode_document(*document));
  return std::optional<StoredDocument>(StoredDocument{document->path, std::string(document->id()),
                                                      std::move(wire["data"]), wire["updateTime"]});
}

Result<std::vector<StoredDocument>> Documents::query(const nlohmann::json& wire_query) {
  auto query = store::decode_query(wire_query);
  if (!query.ok()) return query.status();
  auto documents = store_.query(*query);
  if (!documents.ok()) return documents.status();
  std::vector<StoredDocument> out;
  out.reserve(documents->size());
  for (const auto& document : *documents) {
    auto wire = nlohmann::json::parse(store::encode_document(document));
    out.push_back(
        {document.path, std::string(document.id()), std::move(wire["data"]), wire["updateTime"]});
  }
  return out;
}

Result<std::vector<StoredDocument>> Documents::list(const std::string& collection) {
  return query({{"collection", collection}});
}

Status Documents::commit(const nlohmann::json& writes) {
  // Every write is decoded before the store is called, so one malformed entry returns its error
  // with nothing applied.
  store::CommitRequest request;
  for (const auto& wire : writes) {
    auto write = store::decode_write(wire);
    if (!write.ok()) return write.status();
    request.writes.push_back(std::move(*write));
  }
  // An empty array, or a null value, succeeds without a call to the store.
  if (request.writes.empty()) return Status::Ok();
  auto result = store_.commit_and_wait(std::move(request));
  if (!result.ok()) return result.status();
  return Status::Ok();
}

nlohmann::json server_timestamp() { return {{"$serverTimestamp", true}}; }

nlohmann::json timestamp_value(std::int64_t seconds) {
  return {{"$timestamp", {{"seconds", seconds}, {"nanoseconds", 0}}}};
}

std::optional<std::int64_t> timestamp_seconds(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto it = value.find("$timestamp");
  // The key is checked first because operator[] on a const JSON object must not be given a missing
  // key.
  if (it == value.end() || !it->is_object() || !it->contains("seconds")) return std::nullopt;
  return (*it)["seconds"].get<std::int64_t>();
}

nlohmann::json set_write(const std::string& path, const nlohmann::json& data, bool merge) {
  return {{"op", "set"}, {"path", path}, {"data", data}, {"merge", merge}};
}

nlohmann::json create_write(const std::string& path, const nlohmann::json& data) {
  return {{"op", "set"}, {"path", path}, {"data", data}, {"precondition", {{"exists", false}}}};
}

nlohmann::json update_write(const std::string& path,
                            const std::vector<std::pair<std::string, nlohmann::json>>& fields) {
  // Starts as an array so that an empty field list gives [] and not null.
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [field, value] : fields) list.push_back({{"path", field}, {"value", value}});
  return {{"op", "update"}, {"path", path}, {"fields", list}};
}

nlohmann::json delete_write(const std::string& path) { return {{"op", "delete"}, {"path", path}}; }

nlohmann::json unchanged_since(nlohmann::json write, const StoredDocument& read) {
  // Replaces any precondition already in the write, such as the exists check of create_write. The
  // write is taken by value, so the caller's own copy is unchanged.
  write["precondition"] = {{"updateTime", read.update_time}};
  return write;
}

}  // namespace quorvel::functions
