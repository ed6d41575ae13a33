// A document pattern with {parameters}, "orgs/{orgId}/checkins/{checkinId}": access rules and
// triggers are keyed by one, and hand the parameters it captured to their checks and handlers.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::store {

// The values a pattern's parameters captured ({orgId} → "o1").
using PathParams = std::map<std::string, std::string, std::less<>>;

class PathPattern {
 public:
  explicit PathPattern(std::string_view pattern);

  [[nodiscard]] const std::string& text() const { return text_; }
  // The parameters, when the document path's segments match.
  [[nodiscard]] std::optional<PathParams> match(const std::vector<std::string>& path) const;
  // The parameters of the collection, when the pattern names documents of that collection
  // (its last segment is a parameter and the segments before it match).
  [[nodiscard]] std::optional<PathParams> match_collection(
      const std::vector<std::string>& collection) const;

 private:
  std::string text_;
  std::vector<std::string> segments_;
};

}  // namespace quorvel::store
