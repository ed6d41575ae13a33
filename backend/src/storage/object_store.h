// Stored files of one data folder. Contents live in data_dir/storage/blobs, one file per upload
// under a random id; the platform database maps each object name to its blob and metadata. Names
// never become file paths, so no name can reach outside the folder.
//
// Crash safety: an upload is written to data_dir/storage/tmp, fsynced and renamed into blobs/
// before its row is committed; a replaced or removed blob is deleted after the commit. A crash
// at any point leaves either the old or the new object, plus at most some unreferenced files,
// which open() sweeps away.
//
// Thread-safe. Every call does blocking disk work: keep it off the I/O threads.
#pragma once

#include "common/sqlite.h"
#include "common/status.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::storage {

// At most `max_bytes` stored under the names beginning with `prefix` (a folder, ending with "/").
struct StorageQuota {
  std::string prefix;
  std::uint64_t max_bytes = 0;
};

struct StoredObject {
  std::string name;
  std::string content_type;
  std::optional<std::string> cache_control;
  std::uint64_t size = 0;
  // The secret that download addresses carry (192 random bits, base64url).
  std::string download_token;
  // Id of the content file; changes with every upload, so it serves as the entity tag.
  std::string blob;
  std::int64_t updated_micros = 0;
};

class ObjectStore {
 public:
  // Opens (creating as needed) the storage of a data folder.
  static Result<std::unique_ptr<ObjectStore>> open(const std::filesystem::path& data_dir);

  // Stores `bytes` under `name` (a valid name), replacing any object there. Every upload gets a
  // new download token, so earlier addresses of a replaced object stop working. With a quota,
  // an upload that would take the folder past it is refused (resource-exhausted, with
  // details.quotaBytes and details.usedBytes); the object it replaces does not count.
  Result<StoredObject> put(std::string_view name, std::string_view bytes, std::string content_type,
                           std::optional<std::string> cache_control,
                           const std::optional<StorageQuota>& quota = std::nullopt);

  // The object at `name`, or nothing.
  Result<std::optional<StoredObject>> find(std::string_view name) const;

  // `length` bytes of `object`'s content from `offset` (within its size). not-found when the
  // object was replaced or removed since it was found.
  Result<std::string> read(const StoredObject& object, std::uint64_t offset,
                           std::uint64_t length) const;

  // Removes every object whose name starts with `prefix` (a valid prefix, ending with "/").
  Status remove_prefix(std::string_view prefix);
  // Removes the object at `name` (a valid name); ok when there is none.
  Status remove(std::string_view name);

 private:
  ObjectStore(std::shared_ptr<sqlite::Database> db, std::filesystem::path root);
  void sweep();
  // Bytes stored under the quota's folder, leaving out the object at `name`.
  [[nodiscard]] std::uint64_t used_bytes(const StorageQuota& quota, std::string_view name) const;
  [[nodiscard]] std::filesystem::path blob_path(std::string_view blob) const;

  std::shared_ptr<sqlite::Database> db_;
  std::filesystem::path root_;
};

}  // namespace quorvel::storage
