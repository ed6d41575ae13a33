// Online backup and restore of a data folder.
//
// A backup is a folder: every SQLite database of the data folder copied as one consistent snapshot
// (VACUUM INTO, which a running server's writes do not disturb), then the other files and folders
// (secrets, stored files) as they are, then a manifest. It is written under a temporary name and
// renamed when complete, so a folder that has the final name is a whole backup. It holds the
// server's secrets: keep it as safe as the data folder.
//
// A restore copies a backup into a data folder that is absent or empty, so it never mixes with or
// overwrites live data; start the server on that folder afterwards.
#pragma once

#include "common/status.h"

#include <filesystem>

namespace quorvel::admin {

inline constexpr const char* kBackupManifest = "quorvel-backup.json";

Status backup_data_dir(const std::filesystem::path& data_dir, const std::filesystem::path& target);
Status restore_data_dir(const std::filesystem::path& backup, const std::filesystem::path& data_dir);

}  // namespace quorvel::admin
