/*
 * Works out whom a poll reaches in a tree of services, and how low its anonymity threshold may go.
 * audience_of reads the poll's choice; member_in_audience then climbs from each of the member's
 * services towards a chosen one, while expand_audience goes down from the chosen services over a
 * list already loaded. Both directions follow the same rule: a chosen service counts whatever its
 * state, and others are reached only through active services.
 */
#include "domains/mood/flash_audience.h"
#include "store/map_fields.h"

#include <algorithm>
#include <map>

namespace quorvel::functions::mood {

namespace {

// Deeper than any real tree; stops a cycle of parents.
constexpr int kMaxServiceDepth = 64;
constexpr std::int64_t kMinimumAnonymityFloor = 5;

// The pointer refers into `data` and is valid only as long as that map is unchanged.
const store::Value* find(const store::Map& data, const char* name) {
  const auto it = data.find(name);
  return it == data.end() ? nullptr : &it->second;
}

// A missing `parentId` thus reads as empty, which is how the climb in service_in_audience
// recognises a root.
std::string text(const store::Map& data, const char* name) {
  const auto* value = find(data, name);
  return value != nullptr && value->is_string() ? value->as_string() : std::string();
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

std::set<std::string> expand_audience(const std::vector<ServiceNode>& services,
                                      const std::vector<std::string>& chosen) {
  std::multimap<std::string, const ServiceNode*> children;
  for (const auto& service : services) {
    // Leaving an inactive service out also cuts off everything below it, unless a descendant is
    // chosen itself.
    if (service.active && !service.parent_id.empty()) children.emplace(service.parent_id, &service);
  }
  std::set<std::string> expanded(chosen.begin(), chosen.end());
  std::vector<std::string> pending(chosen.begin(), chosen.end());
  while (!pending.empty()) {
    const std::string parent = pending.back();
    pending.pop_back();
    const auto [first, last] = children.equal_range(parent);
    for (auto it = first; it != last; ++it) {
      // Only services seen for the first time are queued, so a cycle ends: with A and B as each
      // other's parent and A chosen, B is added, then A is found already present.
      if (expanded.insert(it->second->id).second) pending.push_back(it->second->id);
    }
  }
  return expanded;
}

Result<bool> service_in_audience(const ServiceLookup& lookup, const std::string& org_id,
                                 const std::string& service_id,
                                 const std::vector<std::string>& chosen) {
  const std::string services_path = "orgs/" + org_id + "/services/";
  std::string current = service_id;
  for (int depth = 0; depth < kMaxServiceDepth && !current.empty(); ++depth) {
    // Tested before the lookup, so a chosen service matches without a read.
    if (contains(chosen, current)) return true;
    // A '/' in the id would make the joined path point to a different place than a single service
    // document.
    if (current.find('/') != std::string::npos) return false;
    ASSIGN_OR_RETURN(const auto service, lookup(services_path + current));
    // Only an active service carries the audience down to its children.
    if (!service.exists || !store::is_active(service.data.get())) return false;
    current = text(*service.data, "parentId");
  }
  return false;
}

Audience audience_of(const store::Map& poll) {
  Audience audience;
  // Any other value, or none, means the whole organisation.
  audience.organisation = text(poll, "audienceType") != "services";
  if (const auto* ids = find(poll, "audienceServiceIds"); ids != nullptr && ids->is_array()) {
    for (const auto& id : ids->as_array()) {
      if (id.is_string()) audience.service_ids.push_back(id.as_string());
    }
  }
  // A "services" poll with no service asks everybody, as the client reads it.
  if (audience.service_ids.empty()) audience.organisation = true;
  return audience;
}

Result<bool> member_in_audience(const ServiceLookup& lookup, const std::string& org_id,
                                const Audience& audience, const store::Map& profile) {
  if (audience.organisation) return true;
  const auto* ids = find(profile, "serviceIds");
  if (ids == nullptr || !ids->is_array()) return false;
  for (const auto& id : ids->as_array()) {
    if (!id.is_string()) continue;
    // A failed lookup is returned as an error and not taken as "outside the audience".
    ASSIGN_OR_RETURN(const bool inside,
                     service_in_audience(lookup, org_id, id.as_string(), audience.service_ids));
    if (inside) return true;
  }
  return false;
}

std::int64_t anonymity_floor(const store::Map* organisation) {
  if (organisation == nullptr) return kMinimumAnonymityFloor;
  const auto* settings = find(*organisation, "settings");
  if (settings == nullptr || !settings->is_map()) return kMinimumAnonymityFloor;
  const auto* threshold = find(settings->as_map(), "anonymityThreshold");
  if (threshold == nullptr || !threshold->is_number()) return kMinimumAnonymityFloor;
  // The setting can raise the floor but not lower it: 3 gives 5, 12 gives 12, and 7.9 is cut to 7.
  return std::max(kMinimumAnonymityFloor, static_cast<std::int64_t>(threshold->as_double()));
}

}  // namespace quorvel::functions::mood
