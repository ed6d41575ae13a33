/*
 * Copies a server data folder to a backup and back. Both directions refuse a destination that
 * already has content, build the copy in a ".partial" folder beside it, and rename that folder
 * into place as the last step. A backup takes SQLite snapshots of the databases, copies the rest
 * as files and ends with a manifest; a restore demands that manifest before it touches anything.
 */
#include "admin/backup.h"

#include "common/clock.h"
#include "common/sqlite.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace quorvel::admin {

namespace fs = std::filesystem;

namespace {

bool is_database(const fs::path& file) {
  const auto extension = file.extension();
  return extension == ".db" || extension == ".sqlite";
}

// SQLite's companions of a database, which the snapshot already contains.
bool is_database_companion(const fs::path& file) {
  // In a name such as "app.db-wal" the extension is ".db-wal", so is_database does not match it.
  // Without this test the file would be copied as an ordinary one, next to a snapshot it does not
  // belong to.
  const auto name = file.filename().string();
  return name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
}

// A path that exists but is not a folder counts as occupied, so a plain file is never replaced.
bool is_missing_or_empty(const fs::path& folder) {
  std::error_code error;
  if (!fs::exists(folder, error)) return true;
  return fs::is_directory(folder, error) && fs::is_empty(folder, error);
}

Status io_error(const std::string& what, const std::error_code& error) {
  return {Code::kInternal, what + " : " + error.message()};
}

// A folder readable by its owner only: it holds the server's secrets.
Status make_private_folder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return io_error("Impossible de créer " + folder.string(), error);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
  if (error) return io_error("Impossible de protéger " + folder.string(), error);
  return Status::Ok();
}

// VACUUM INTO writes a consistent copy of the database, including changes still in its write-ahead
// log, even while another process uses it. SQLite refuses a target that already has content. The
// copy is then limited to its owner, with read and write access.
Status snapshot_database(const fs::path& source, const fs::path& target) {
  try {
    sqlite::Connection connection(source);
    connection.prepare("VACUUM INTO ?1").bind(1, target.string()).run();
  } catch (const sqlite::Error& error) {
    return {Code::kInternal, "Copie de " + source.filename().string() + " : " + error.what()};
  }
  std::error_code error;
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace,
                  error);
  return error ? io_error("Impossible de protéger " + target.string(), error) : Status::Ok();
}

// Folders are copied with their contents; symbolic links are copied as links and not followed.
Status copy_entry(const fs::path& source, const fs::path& target) {
  std::error_code error;
  fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  return error ? io_error("Copie de " + source.string(), error) : Status::Ok();
}

// Appends to the name instead of adding a path component: "backup" gives "backup.partial" in the
// same parent folder, so the final rename need not cross file systems.
fs::path partial_name(const fs::path& folder) {
  auto partial = folder;
  partial += ".partial";
  return partial;
}

}  // namespace

// Stops at the first error and leaves the target's name unused until the copy is complete. What an
// interrupted run leaves behind sits under the partial name, and the next run clears it.
Status backup_data_dir(const fs::path& data_dir, const fs::path& target) {
  std::error_code error;
  if (!fs::is_directory(data_dir, error)) {
    return {Code::kNotFound, "Dossier de données introuvable : " + data_dir.string()};
  }
  if (!is_missing_or_empty(target)) {
    return {Code::kAlreadyExists,
            "La sauvegarde ne remplace rien : " + target.string() + " existe et n'est pas vide."};
  }
  const auto partial = partial_name(target);
  // Old content must go first, since a snapshot cannot be written over an earlier one.
  fs::remove_all(partial, error);
  // The folder is made private before anything is copied, so the secrets are never in a folder
  // that others can open.
  RETURN_IF_ERROR(make_private_folder(partial));

  // Databases first: the files copied after them include every file their snapshot names.
  std::vector<fs::path> databases;
  std::vector<fs::path> others;
  for (const auto& entry : fs::directory_iterator(data_dir, error)) {
    const auto& path = entry.path();
    if (is_database_companion(path)) continue;
    (entry.is_regular_file() && is_database(path) ? databases : others).push_back(path);
  }
  // If the folder could not be opened, the loop above ran zero times; this check tells that apart
  // from an empty data folder.
  if (error) return io_error("Lecture de " + data_dir.string(), error);
  nlohmann::json manifest = {
      {"format", 1}, {"createdAt", epoch_seconds()}, {"databases", nlohmann::json::array()}};
  for (const auto& database : databases) {
    RETURN_IF_ERROR(snapshot_database(database, partial / database.filename()));
    manifest["databases"].push_back(database.filename().string());
  }
  for (const auto& other : others) RETURN_IF_ERROR(copy_entry(other, partial / other.filename()));
  // Written after all the copies, because restore_data_dir takes the manifest's presence as proof
  // that the backup is complete.
  std::ofstream(partial / kBackupManifest) << manifest.dump(2) << "\n";

  // Removes only a missing or empty folder's name; a folder that was filled in the meantime is
  // kept. The rename resets error, so the status below reports the rename alone.
  fs::remove(target, error);  // an empty folder given as the target
  fs::rename(partial, target, error);
  return error ? io_error("Impossible de nommer " + target.string(), error) : Status::Ok();
}

// Rebuilds a data folder from a finished backup. The snapshots are whole databases without
// companion files, so here they can be copied like any other entry.
Status restore_data_dir(const fs::path& backup, const fs::path& data_dir) {
  std::error_code error;
  if (!fs::is_regular_file(backup / kBackupManifest, error)) {
    return {Code::kInvalidArgument, backup.string() + " n'est pas une sauvegarde complète (" +
                                        kBackupManifest + " manquant)."};
  }
  if (!is_missing_or_empty(data_dir)) {
    return {Code::kAlreadyExists, "La restauration se fait dans un dossier absent ou vide : " +
                                      data_dir.string() + " ne l'est pas."};
  }
  const auto partial = partial_name(data_dir);
  fs::remove_all(partial, error);
  RETURN_IF_ERROR(make_private_folder(partial));
  for (const auto& entry : fs::directory_iterator(backup, error)) {
    // The manifest describes the backup and is not part of the server's data, so it stays behind.
    if (entry.path().filename() == kBackupManifest) continue;
    RETURN_IF_ERROR(copy_entry(entry.path(), partial / entry.path().filename()));
  }
  if (error) return io_error("Lecture de " + backup.string(), error);
  // As in the backup, an empty destination makes way for the rename, which gives the restored
  // folder its final name in one step.
  fs::remove(data_dir, error);
  fs::rename(partial, data_dir, error);
  return error ? io_error("Impossible de nommer " + data_dir.string(), error) : Status::Ok();
}

}  // namespace quorvel::admin
