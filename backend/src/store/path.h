// Slash-separated resource paths: documents have an even number of segments, collections odd.
#pragma once

#include "common/status.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::store {

constexpr std::size_t kMaxPathBytes = 1024;
constexpr std::size_t kMaxSegments = 64;
constexpr std::size_t kMaxSegmentBytes = 256;

// A validated path. `text` is the canonical form ("orgs/o1/users/u1").
struct ResourcePath {
  std::string text;
  std::vector<std::string> segments;

  [[nodiscard]] bool is_document() const { return segments.size() % 2 == 0; }
  // For a document: its collection path; for a collection: itself.
  [[nodiscard]] std::string_view collection() const;
  // For a document: its id (last segment).
  [[nodiscard]] std::string_view id() const { return segments.back(); }
};

// Checks a path (see docs/protocol.md §2). Errors are invalid-argument naming the fault.
Result<ResourcePath> parse_path(std::string_view text);
Result<ResourcePath> parse_document_path(std::string_view text);
Result<ResourcePath> parse_collection_path(std::string_view text);

// Splits "a/b/c" on slashes without checking the segments (also used for patterns such as
// "orgs/{orgId}/users/{uid}").
std::vector<std::string> split_segments(std::string_view text);

// Checks one segment (a document id, for example).
Status check_segment(std::string_view segment);

// True when `text` is well-formed UTF-8 (no overlongs, no surrogates).
bool is_valid_utf8(std::string_view text);

// 20 characters from A-Z a-z 0-9, drawn from a cryptographic random source.
std::string generate_id();

}  // namespace quorvel::store
