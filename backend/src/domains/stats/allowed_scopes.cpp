/*
 * Resolves a member's profile to the list of service ids whose statistics they may read.
 * allowed_service_ids tries its cases in order and returns at the first that fits, so reordering
 * them changes who sees what. Only the primary service case walks the tree, through
 * add_descendants.
 */
#include "domains/stats/allowed_scopes.h"

#include <set>

namespace quorvel::functions::stats {

namespace {

// Children in list order, then each child's own descendants the same way (as descendantIds).
void add_descendants(const std::string& parent, const std::vector<StatsService>& services,
                     std::set<std::string>& seen, std::vector<std::string>& out) {
  std::vector<std::string> children;
  for (const auto& service : services) {
    // Recording each id in seen ends the walk when parents form a cycle. Siblings come before
    // their descendants: with B and C under A, and D under B, the order is B, C, D.
    if (service.parent_id == parent && seen.insert(service.id).second) {
      children.push_back(service.id);
      out.push_back(service.id);
    }
  }
  for (const auto& child : children) add_descendants(child, services, seen, out);
}

}  // namespace

bool is_admin(const ScopeProfile& profile) { return profile.role == "admin"; }

bool is_manager(const ScopeProfile& profile) {
  return profile.role == "manager" || profile.is_manager;
}

bool has_scope_document(const ScopeProfile& profile) { return profile.role == "manager"; }

std::vector<std::string> allowed_service_ids(
    const ScopeProfile& profile, const std::vector<StatsService>& active_services,
    const std::optional<std::vector<std::string>>& scope_service_ids) {
  std::vector<std::string> all;
  all.reserve(active_services.size());
  for (const auto& service : active_services) all.push_back(service.id);
  if (is_admin(profile)) return all;
  if (!is_manager(profile)) return {};
  // An empty list does not mean no access: it falls through to the primary service.
  if (scope_service_ids && !scope_service_ids->empty()) return *scope_service_ids;
  if (!profile.primary_service_id.empty()) {
    std::vector<std::string> out{profile.primary_service_id};
    std::set<std::string> seen{profile.primary_service_id};
    add_descendants(profile.primary_service_id, active_services, seen, out);
    return out;
  }
  return all;
}

}  // namespace quorvel::functions::stats
