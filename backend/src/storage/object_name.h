// Object names of the file storage: slash-separated, like
// "orgs/acme/users/u1/avatar/avatar_1739750400000.png".
#pragma once

#include "common/status.h"

#include <string_view>
#include <vector>

namespace quorvel::storage {

// Longest name accepted, in bytes, and longest segment.
inline constexpr std::size_t kMaxObjectNameBytes = 1024;
inline constexpr std::size_t kMaxSegmentBytes = 255;

// A valid name is 1 to kMaxObjectNameBytes bytes of UTF-8 without control characters or
// backslash; its segments are non-empty, at most kMaxSegmentBytes long, and neither "." nor "..",
// so a name never designates anything outside its folder. Otherwise invalid-argument.
Status check_object_name(std::string_view name);

// A prefix is a valid name followed by "/" ("orgs/acme/users/u1/"). Otherwise invalid-argument.
Status check_object_prefix(std::string_view prefix);

// The segments of a name ("a/b/c" → a, b, c). The views point into `name`.
std::vector<std::string_view> split_object_name(std::string_view name);

}  // namespace quorvel::storage
