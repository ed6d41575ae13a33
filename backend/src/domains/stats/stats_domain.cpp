#include "domains/stats/stats_domain.h"

#include "domains/stats/stats_demo.h"
#include "domains/stats/stats_job.h"
#include "domains/stats/stats_rules.h"

namespace quorvel::domains {

void register_stats(DomainRegistry& registry) {
  registry.add_rules(rules::manager_stats_rules());
  // Run records are the job's own: no rule, no access.
  registry.add_demo_content(add_stats_demo);
  auto* services = registry.services();
  if (services == nullptr) return;
  functions::stats::register_stats_job(services->store, services->scheduler);
}

}  // namespace quorvel::domains
