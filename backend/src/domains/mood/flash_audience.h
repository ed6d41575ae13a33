// Who a flash mood ("ZerezUzor") asks: the whole organisation, or the members of some services
// and of every service below them. A member is targeted through their `serviceIds` only (their
// `primaryServiceId` alone does not count), like the web client's pending-poll rule.
#pragma once

#include "common/status.h"
#include "store/store.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::functions::mood {

// A service of the tree as the audience rule sees it.
struct ServiceNode {
  std::string id;
  std::string parent_id;  // empty for a root
  bool active = true;
};

// The chosen services and every active service below them, to any depth.
std::set<std::string> expand_audience(const std::vector<ServiceNode>& services,
                                      const std::vector<std::string>& chosen);

// Reads one service (inside a commit: the commit's view; elsewhere: the store).
using ServiceLookup = std::function<Result<store::Document>(std::string_view path)>;

// Whether `service_id` is one of `chosen` or lies below one through active services: the same
// answer as membership of expand_audience(), found by walking up from the member's service.
Result<bool> service_in_audience(const ServiceLookup& lookup, const std::string& org_id,
                                 const std::string& service_id,
                                 const std::vector<std::string>& chosen);

// The poll's `audienceType` and `audienceServiceIds`.
struct Audience {
  bool organisation = true;
  std::vector<std::string> service_ids;
};
Audience audience_of(const store::Map& poll);

// Whether the member (their profile) is asked by the poll.
Result<bool> member_in_audience(const ServiceLookup& lookup, const std::string& org_id,
                                const Audience& audience, const store::Map& profile);

// The anonymity floor of an organisation: 5, or the higher threshold it sets in
// `settings.anonymityThreshold`.
std::int64_t anonymity_floor(const store::Map* organisation);

}  // namespace quorvel::functions::mood
