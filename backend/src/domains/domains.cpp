// The list of feature domains. A new domain is a folder with its registration function, named
// here once.
#include "domains/registry.h"

#include "domains/analysis/analysis_domain.h"
#include "domains/games/games_domain.h"
#include "domains/gifts/gifts_domain.h"
#include "domains/mood/mood_domain.h"
#include "domains/notifications/notifications_domain.h"
#include "domains/people/people_domain.h"
#include "domains/rewards/rewards_domain.h"
#include "domains/stats/stats_domain.h"
#include "domains/wall/wall_domain.h"

#include <algorithm>

namespace quorvel::domains {

// Fills the registry by calling each domain in turn. The order matters beyond this function, since
// demo content runs in the order the domains are registered.
void register_domains(DomainRegistry& registry) {
  register_people(registry);
  register_mood(registry);
  register_rewards(registry);
  register_notifications(registry);
  register_wall(registry);
  register_stats(registry);
  register_analysis(registry);
  register_gifts(registry);
  register_games(registry);
  // Test-only scratch area, added when QUORVEL_TEST_SANDBOX=1.
  if (rules::test_sandbox_enabled()) rules::add_sandbox_rules(registry.rules());
}

void DomainRegistry::add_indexed_field(std::string field) {
  // Several domains may ask for the same field: the first request adds it and later ones change
  // nothing, so the list keeps first-seen order.
  if (std::find(indexed_fields_.begin(), indexed_fields_.end(), field) == indexed_fields_.end()) {
    indexed_fields_.push_back(std::move(field));
  }
}

rules::AccessRules access_rules() {
  DomainRegistry registry;
  register_domains(registry);
  // The registry is a local built only for this call, so its rules can be moved out instead of
  // copied.
  return std::move(registry.rules());
}

// Registers the domains afresh on each call, so a caller that needs the list often should keep the
// result.
std::vector<std::string> indexed_fields() {
  DomainRegistry registry;
  register_domains(registry);
  return registry.indexed_fields();
}

}  // namespace quorvel::domains
