// Who may store which files, and what they may hold. Default deny: a name that matches no rule
// can be neither written nor read. Names must have passed check_object_name.
#pragma once

#include "auth/caller.h"
#include "common/status.h"
#include "storage/object_store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::storage {

// Largest avatar, in bytes.
inline constexpr std::uint64_t kMaxAvatarBytes = std::uint64_t{10} * 1024 * 1024;
// Largest photo or video of a cagnotte contribution, in bytes.
inline constexpr std::uint64_t kMaxContributionMediaBytes = std::uint64_t{50} * 1024 * 1024;
// What one member may keep in their folder orgs/{orgId}/users/{uid}/, all files together.
inline constexpr std::uint64_t kMemberQuotaBytes = std::uint64_t{50} * 1024 * 1024;

// The content type of an upload's Content-Type header: lower case, without parameters or
// surrounding spaces ("Image/PNG; q=1" → "image/png").
std::string normalise_content_type(std::string_view header);

// May `caller` store `size` bytes of `content_type` at `name`? unauthenticated without a caller,
// permission-denied outside the caller's own folders, invalid-argument for a type the path does
// not take or a size above its limit (details.maxBytes then tells the limit).
Status check_upload(const std::optional<auth::Caller>& caller, std::string_view name,
                    std::string_view content_type, std::uint64_t size);

// May `caller` get the download address of `name`? Any member of the organisation that holds it.
Status check_download_url(const std::optional<auth::Caller>& caller, std::string_view name);

// The largest file `name` may hold (its path's limit), or nothing when no path takes it.
std::optional<std::uint64_t> max_bytes_for(std::string_view name);

// The quota an upload to `name` counts against: its member's folder, or nothing.
std::optional<StorageQuota> quota_for(std::string_view name);

// The organisation that holds `name` (its first segments are orgs/{orgId}), or nothing.
std::optional<std::string_view> organisation_of(std::string_view name);

}  // namespace quorvel::storage
