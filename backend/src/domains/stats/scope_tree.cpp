/*
 * Builds the scope tree as a flat list in which parents and children refer to each other by index.
 * The constructor first repairs the parent links, then places the services level by level; a
 * service left in a cycle would never be reached from the top, so the repair has to come first.
 * The lookups walk the parent indexes upwards and rely on global being at index 0.
 */
#include "domains/stats/scope_tree.h"

#include <algorithm>
#include <set>

namespace quorvel::functions::stats {

namespace {

// Each active service's parent after repair: empty for a top service.
std::map<std::string, std::string> repaired_parents(const std::vector<StatsService>& services) {
  std::map<std::string, std::string> parent;
  for (const auto& service : services) {
    if (service.active && !service.id.empty()) parent[service.id] = service.parent_id;
  }
  for (auto& [id, up] : parent) {
    // From here on a parent is either empty or a key of the map, so parent[current] in the walk
    // below never adds an entry.
    if (up == id || !parent.contains(up)) up.clear();
  }
  // Walk up from every service; a walk that comes back to a service it passed is a cycle.
  for (const auto& start : parent) {
    std::vector<std::string> path;
    std::set<std::string> seen;
    std::string current = start.first;
    while (!current.empty() && seen.insert(current).second) {
      path.push_back(current);
      current = parent[current];
    }
    if (current.empty()) continue;
    // The walk may start outside the cycle, so only the path from current on is searched. A, B, C
    // and back to B gives the cycle B, C, and B loses its parent.
    const auto first = std::find(path.begin(), path.end(), current);
    const auto smallest = *std::min_element(first, path.end());
    parent[smallest].clear();
  }
  return parent;
}

}  // namespace

ScopeTree::ScopeTree(const std::vector<StatsService>& services) {
  const auto parent = repaired_parents(services);
  std::map<std::string, const StatsService*> by_id;
  for (const auto& service : services) {
    if (parent.contains(service.id)) by_id.emplace(service.id, &service);
  }
  std::multimap<std::string, std::string> children;
  // Walked in id order, and a multimap keeps insertion order among equal keys, so siblings come
  // out sorted by id.
  for (const auto& [id, up] : parent) children.emplace(up, id);
  scopes_.push_back({.id = kGlobalScope, .name = "Global"});
  // Breadth first from the top services, so every parent comes before its children.
  std::vector<std::pair<std::string, int>> pending{{"", 0}};
  for (std::size_t next = 0; next < pending.size(); ++next) {
    // Copied, because emplace_back may move the elements of pending. scopes_ is indexed again
    // after its push_back for the same reason.
    const auto [from, from_index] = pending[next];
    const auto [first, last] = children.equal_range(from);
    for (auto it = first; it != last; ++it) {
      const int index = static_cast<int>(scopes_.size());
      scopes_.push_back({.id = it->second,
                         .name = by_id.at(it->second)->name,
                         .parent = from_index,
                         .depth = scopes_[from_index].depth + 1});
      scopes_[from_index].children.push_back(index);
      index_.emplace(it->second, index);
      pending.emplace_back(it->second, index);
    }
  }
}

int ScopeTree::index_of(const std::string& service_id) const {
  const auto it = index_.find(service_id);
  return it == index_.end() ? -1 : it->second;
}

std::vector<int> ScopeTree::counting_scopes(const std::string& service_id) const {
  std::vector<int> out;
  // Stops at global as well as at -1, so the line below adds global exactly once: an unknown
  // service gives just 0.
  for (int at = index_of(service_id); at > 0; at = scopes_[at].parent) out.push_back(at);
  out.push_back(0);
  return out;
}

bool ScopeTree::within(int inner, int outer) const {
  for (int at = inner; at >= 0; at = scopes_[at].parent) {
    if (at == outer) return true;
  }
  return false;
}

}  // namespace quorvel::functions::stats
