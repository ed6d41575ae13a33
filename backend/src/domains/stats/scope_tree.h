// The scopes statistics are computed for: the whole organisation ("global") and every active
// service, arranged as the service tree. A scope's figures include those of every scope below it.
//
// The stored tree may be damaged; it is repaired the way the client draws it, so both agree:
// a service whose parent is missing or inactive hangs from the organisation, and a cycle of
// parents is broken at its member with the smallest id, which becomes a top service.
#pragma once

#include "domains/stats/stats_inputs.h"

#include <map>
#include <string>
#include <vector>

namespace quorvel::functions::stats {

inline constexpr const char* kGlobalScope = "global";

struct Scope {
  std::string id;  // "global" or the service id
  std::string name;
  int parent = -1;  // index of the parent scope; -1 for global only
  std::vector<int> children;
  int depth = 0;  // 0 for global
};

class ScopeTree {
 public:
  explicit ScopeTree(const std::vector<StatsService>& services);

  // Global first, then every parent before its children.
  [[nodiscard]] const std::vector<Scope>& scopes() const { return scopes_; }
  // The scope of an active service, or -1.
  [[nodiscard]] int index_of(const std::string& service_id) const;
  // The scopes data attributed to `service_id` counts in: its own and every one above it, global
  // last. Only global for an unknown or inactive service.
  [[nodiscard]] std::vector<int> counting_scopes(const std::string& service_id) const;
  // Whether `inner` is `outer` or lies below it.
  [[nodiscard]] bool within(int inner, int outer) const;

 private:
  std::vector<Scope> scopes_;
  std::map<std::string, int, std::less<>> index_;
};

}  // namespace quorvel::functions::stats
