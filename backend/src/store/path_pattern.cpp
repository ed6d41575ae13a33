#include "store/path_pattern.h"

#include "store/path.h"

namespace quorvel::store {

namespace {

bool is_parameter(std::string_view segment) {
  return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

// Matches the first `count` segments of the pattern against `path` (of that size).
std::optional<PathParams> match_prefix(const std::vector<std::string>& pattern,
                                       const std::vector<std::string>& path, std::size_t count) {
  PathParams params;
  for (std::size_t k = 0; k < count; ++k) {
    if (is_parameter(pattern[k])) {
      params.emplace(pattern[k].substr(1, pattern[k].size() - 2), path[k]);
    } else if (pattern[k] != path[k]) {
      return std::nullopt;
    }
  }
  return params;
}

}  // namespace

PathPattern::PathPattern(std::string_view pattern)
    : text_(pattern), segments_(split_segments(pattern)) {}

std::optional<PathParams> PathPattern::match(const std::vector<std::string>& path) const {
  if (segments_.size() != path.size()) return std::nullopt;
  return match_prefix(segments_, path, path.size());
}

std::optional<PathParams> PathPattern::match_collection(
    const std::vector<std::string>& collection) const {
  if (segments_.size() != collection.size() + 1 || !is_parameter(segments_.back())) {
    return std::nullopt;
  }
  return match_prefix(segments_, collection, collection.size());
}

}  // namespace quorvel::store
