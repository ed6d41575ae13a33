/*
 * Keeps uploaded contents as files on disk and their metadata as rows in SQLite, with the row
 * deciding which file is current. An upload goes to a staging file, is flushed and renamed, and
 * then gets its row in a transaction; deletions go the other way, row first and file after the
 * commit. Lookups return a copy of the row, and reading opens the file it names, so an object can
 * vanish between the two. Opening the store creates the folders and the table and then clears
 * leftovers, before the store is handed to its caller.
 */
#include "storage/object_store.h"

#include "common/base64url.h"
#include "common/clock.h"
#include "storage/object_name.h"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace quorvel::storage {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBlobIdBytes = 16;
constexpr std::size_t kDownloadTokenBytes = 24;

// The detail goes to the log alone; the caller gets a fixed message without paths or SQL.
Status internal_error(std::string_view what) {
  spdlog::error("file storage: {}", what);
  return Status{Code::kInternal, "Erreur interne du stockage de fichiers."};
}

std::string system_error_text(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Writes the whole buffer to a new file and flushes it to the disk.
bool write_durably(const fs::path& path, std::string_view bytes) {
  // O_EXCL makes the open fail if the file already exists, so a repeated id cannot overwrite
  // another upload in progress.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const auto n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  const bool synced = ::fsync(fd) == 0;
  // close comes first in this expression so that the descriptor is released even when fsync
  // failed.
  return ::close(fd) == 0 && synced;
}

// Makes a rename inside `folder` durable.
bool sync_folder(const fs::path& folder) {
  // The entry for a renamed file lives in the folder itself, so flushing the file alone does not
  // secure its new name.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

// Expects the columns in the order of kColumns, which is also the order of StoredObject's fields;
// all three must change together.
StoredObject object_from_row(const sqlite::Statement& row) {
  return StoredObject{
      row.text(0), row.text(1), row.optional_text(2), static_cast<std::uint64_t>(row.integer(3)),
      row.text(4), row.text(5), row.integer(6)};
}

constexpr std::string_view kColumns =
    "name, content_type, cache_control, size, download_token, blob, updated_micros";

}  // namespace

ObjectStore::ObjectStore(std::shared_ptr<sqlite::Database> db, fs::path root)
    : db_(std::move(db)), root_(std::move(root)) {}

fs::path ObjectStore::blob_path(std::string_view blob) const {
  return root_ / "blobs" / std::string(blob);
}

Result<std::unique_ptr<ObjectStore>> ObjectStore::open(const fs::path& data_dir) {
  try {
    const auto root = data_dir / "storage";
    std::error_code error;
    fs::create_directories(root / "blobs", error);
    if (!error) fs::create_directories(root / "tmp", error);
    if (error) return internal_error("cannot create " + root.string() + ": " + error.message());
    auto db = sqlite::open_platform_database(data_dir);
    {
      const auto lock = db->lock();
      db->exec(
          "CREATE TABLE IF NOT EXISTS stored_objects ("
          " name TEXT PRIMARY KEY, content_type TEXT NOT NULL, cache_control TEXT,"
          " size INTEGER NOT NULL, download_token TEXT NOT NULL, blob TEXT NOT NULL UNIQUE,"
          " updated_micros INTEGER NOT NULL) WITHOUT ROWID;");
    }
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<ObjectStore> store(new ObjectStore(std::move(db), root));
    store->sweep();
    return store;
  } catch (const sqlite::Error& e) {
    return internal_error(e.what());
  }
}

// Deletes unfinished uploads and blobs that no row references (left by a crash).
void ObjectStore::sweep() {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(root_ / "tmp", error)) {
    fs::remove(entry.path(), error);
  }
  // Deletion waits until the folder walk is over and the lock is released.
  std::vector<fs::path> orphans;
  {
    const auto lock = db_->lock();
    for (const auto& entry : fs::directory_iterator(root_ / "blobs", error)) {
      auto row = db_->prepare("SELECT 1 FROM stored_objects WHERE blob = ?");
      row.bind(1, entry.path().filename().string());
      if (!row.step()) orphans.push_back(entry.path());
    }
  }
  for (const auto& orphan : orphans) {
    spdlog::info("file storage: removing unreferenced {}", orphan.filename().string());
    fs::remove(orphan, error);
  }
}

std::uint64_t ObjectStore::used_bytes(const StorageQuota& quota, std::string_view name) const {
  // Names in the folder sort between the prefix and the prefix with its final '/' raised by one.
  std::string end = quota.prefix;
  // For "orgs/a/" the end is "orgs/a0", because '0' follows '/' in ASCII; "orgs/a/x" lies inside
  // the range and "orgs/ab" outside. The prefix must not be empty.
  end.back() = static_cast<char>(end.back() + 1);
  const auto lock = db_->lock();
  auto row = db_->prepare(
      "SELECT COALESCE(SUM(size), 0) FROM stored_objects WHERE name >= ? AND name < ? AND "
      "name != ?");
  row.bind(1, quota.prefix).bind(2, end).bind(3, name);
  // A SUM without GROUP BY yields one row even when nothing matches, and COALESCE turns its NULL
  // into 0.
  row.step();
  return static_cast<std::uint64_t>(row.integer(0));
}

Result<StoredObject> ObjectStore::put(std::string_view name, std::string_view bytes,
                                      std::string content_type,
                                      std::optional<std::string> cache_control,
                                      const std::optional<StorageQuota>& quota) {
  if (auto valid = check_object_name(name); !valid.ok()) return valid;
  const auto over_quota = [&]() -> std::optional<Status> {
    if (!quota) return std::nullopt;
    const auto used = used_bytes(*quota, name);
    // Reaching the limit exactly is allowed: with a maximum of 100 and 90 used by other names, 10
    // bytes fit and 11 are refused.
    if (used + bytes.size() <= quota->max_bytes) return std::nullopt;
    return Status{Code::kResourceExhausted,
                  "Espace de stockage épuisé : " +
                      std::to_string(quota->max_bytes / (std::uint64_t{1024} * 1024)) +
                      " Mo au plus par membre.",
                  nlohmann::json{{"quotaBytes", quota->max_bytes}, {"usedBytes", used}}};
  };
  // Checked before the bytes are written, and again in the transaction that records them.
  try {
    if (auto refused = over_quota()) return *refused;
  } catch (const sqlite::Error& e) {
    return internal_error(e.what());
  }
  StoredObject object{
      std::string(name), std::move(content_type),           std::move(cache_control),
      bytes.size(),      random_token(kDownloadTokenBytes), random_token(kBlobIdBytes),
      epoch_micros()};
  const auto staged = root_ / "tmp" / object.blob;
  const auto final_path = blob_path(object.blob);
  std::error_code error;
  if (!write_durably(staged, bytes)) {
    // Built before the cleanup, since fs::remove may change errno.
    const auto text = system_error_text("cannot write " + staged.string());
    fs::remove(staged, error);
    return internal_error(text);
  }
  // The name under blobs must be in place and flushed before the row refers to it, or a crash
  // could leave a row without its content.
  fs::rename(staged, final_path, error);
  if (error || !sync_folder(final_path.parent_path())) {
    fs::remove(staged, error);
    return internal_error("cannot move " + staged.string() + " into place");
  }
  std::optional<std::string> replaced;
  try {
    sqlite::Transaction transaction(*db_);
    if (auto refused = over_quota()) {
      // No row has been written yet, so the new file is the one thing to undo.
      fs::remove(final_path, error);
      return *refused;
    }
    auto previous = db_->prepare("SELECT blob FROM stored_objects WHERE name = ?");
    previous.bind(1, object.name);
    // Remembered here because the upsert below overwrites the old id; the file itself is deleted
    // after the commit.
    if (previous.step()) replaced = previous.text(0);
    // A new name inserts a row; an existing one has its other columns overwritten, so passing no
    // cache_control clears the earlier value.
    db_->prepare("INSERT INTO stored_objects (" + std::string(kColumns) +
                 ") VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT(name) DO UPDATE SET"
                 " content_type = excluded.content_type, cache_control = excluded.cache_control,"
                 " size = excluded.size, download_token = excluded.download_token,"
                 " blob = excluded.blob, updated_micros = excluded.updated_micros")
        .bind(1, object.name)
        .bind(2, object.content_type)
        .bind_optional(3, object.cache_control)
        .bind(4, static_cast<std::int64_t>(object.size))
        .bind(5, object.download_token)
        .bind(6, object.blob)
        .bind(7, object.updated_micros)
        .run();
    transaction.commit();
  } catch (const sqlite::Error& e) {
    fs::remove(final_path, error);
    return internal_error(e.what());
  }
  // A failure here is ignored: the upload is already recorded, and sweep goes after the leftover
  // at the next open.
  if (replaced) fs::remove(blob_path(*replaced), error);
  return object;
}

Result<std::optional<StoredObject>> ObjectStore::find(std::string_view name) const {
  try {
    const auto lock = db_->lock();
    auto row =
        db_->prepare("SELECT " + std::string(kColumns) + " FROM stored_objects WHERE name = ?");
    row.bind(1, name);
    if (!row.step()) return std::optional<StoredObject>();
    return std::optional<StoredObject>(object_from_row(row));
  } catch (const sqlite::Error& e) {
    return internal_error(e.what());
  }
}

Result<std::string> ObjectStore::read(const StoredObject& object, std::uint64_t offset,
                                      std::uint64_t length) const {
  const auto path = blob_path(object.blob);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // The object is a copy of an earlier row, so its file may have been deleted since by put or a
    // removal. Once the file is open, a deletion no longer disturbs the read.
    if (errno == ENOENT) return Status{Code::kNotFound, "Fichier introuvable."};
    return internal_error(system_error_text("cannot open " + path.string()));
  }
  std::string out(length, '\0');
  std::size_t done = 0;
  while (done < length) {
    // pread takes its position from the arguments, so after a short read the loop resumes at
    // offset + done.
    const auto n = ::pread(fd, out.data() + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // End of file and errors both leave the loop, so that the descriptor is closed before the
    // length is compared.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (done != length) return internal_error("short read of " + path.string());
  return out;
}

Status ObjectStore::remove(std::string_view name) {
  if (auto valid = check_object_name(name); !valid.ok()) return valid;
  std::vector<std::string> blobs;
  try {
    sqlite::Transaction transaction(*db_);
    // The ids must be collected before the DELETE, which takes away the last record of them.
    auto rows = db_->prepare("SELECT blob FROM stored_objects WHERE name = ?1");
    rows.bind(1, name);
    while (rows.step()) blobs.push_back(rows.text(0));
    db_->prepare("DELETE FROM stored_objects WHERE name = ?1").bind(1, name).run();
    transaction.commit();
  } catch (const sqlite::Error& e) {
    return internal_error(e.what());
  }
  std::error_code error;
  for (const auto& blob : blobs) fs::remove(blob_path(blob), error);
  return Status::Ok();
}

Status ObjectStore::remove_prefix(std::string_view prefix) {
  // The queries below depend on this check: an empty prefix would match every row.
  if (auto valid = check_object_prefix(prefix); !valid.ok()) return valid;
  std::vector<std::string> blobs;
  try {
    sqlite::Transaction transaction(*db_);
    // Comparing with substr treats '%' and '_' in the prefix as plain characters, which LIKE would
    // take as wildcards. On text, substr and length both count characters, so accented names line
    // up.
    auto rows =
        db_->prepare("SELECT blob FROM stored_objects WHERE substr(name, 1, length(?1)) = ?1");
    rows.bind(1, prefix);
    while (rows.step()) blobs.push_back(rows.text(0));
    db_->prepare("DELETE FROM stored_objects WHERE substr(name, 1, length(?1)) = ?1")
        .bind(1, prefix)
        .run();
    transaction.commit();
  } catch (const sqlite::Error& e) {
    return internal_error(e.what());
  }
  std::error_code error;
  for (const auto& blob : blobs) fs::remove(blob_path(blob), error);
  if (!blobs.empty())
    spdlog::info("file storage: removed {} file(s) under {}", blobs.size(), prefix);
  return Status::Ok();
}

}  // namespace quorvel::storage
