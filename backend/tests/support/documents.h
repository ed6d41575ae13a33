// A JSON view of the document store: documents in their wire form (docs/protocol.md §3,
// timestamps tagged) and trusted commits that bypass the access rules. For tests and benches
// stating fixtures in the wire form; server code builds typed writes (store/write_batch.h) and
// reads typed fields (store/map_fields.h, store/documents_in.h).
#pragma once

#include "common/status.h"
#include "store/store.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace quorvel::functions {

struct StoredDocument {
  std::string path;
  std::string id;
  nlohmann::json data;         // wire form
  nlohmann::json update_time;  // wire timestamp, for an {"updateTime"} precondition
};

class Documents {
 public:
  explicit Documents(store::Store& store) : store_(store) {}

  // The data of the document, or nothing when it does not exist.
  Result<std::optional<nlohmann::json>> get(const std::string& path);
  // The document with its update time, or nothing when it does not exist.
  Result<std::optional<StoredDocument>> read(const std::string& path);
  // A wire query ({"collection", "where", "orderBy", "limit"}).
  Result<std::vector<StoredDocument>> query(const nlohmann::json& wire_query);
  // Every document of a collection.
  Result<std::vector<StoredDocument>> list(const std::string& collection);
  // Wire writes ({"op": "set"|"update"|"delete", ...}), applied atomically, without rules.
  Status commit(const nlohmann::json& writes);

  [[nodiscard]] store::Store& store() { return store_; }

 private:
  store::Store& store_;
};

// Helpers to build wire values and writes.
nlohmann::json server_timestamp();
nlohmann::json timestamp_value(std::int64_t seconds);
// Seconds of a wire timestamp ({"$timestamp": {...}}); nothing for any other value.
std::optional<std::int64_t> timestamp_seconds(const nlohmann::json& value);
nlohmann::json set_write(const std::string& path, const nlohmann::json& data, bool merge = false);
nlohmann::json create_write(const std::string& path, const nlohmann::json& data);
nlohmann::json update_write(const std::string& path,
                            const std::vector<std::pair<std::string, nlohmann::json>>& fields);
nlohmann::json delete_write(const std::string& path);
// The write, applied only if the document was not written since it was read.
nlohmann::json unchanged_since(nlohmann::json write, const StoredDocument& read);

}  // namespace quorvel::functions
