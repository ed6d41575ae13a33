#include "domains/analysis/analysis_domain.h"

#include "common/clock.h"
#include "domains/analysis/ai_callable.h"
#include "domains/analysis/report_callables.h"
#include "domains/analysis/report_rules.h"

namespace quorvel::domains {

void register_analysis(DomainRegistry& registry) {
  registry.add_rules(rules::report_rules());
  // The demo organisation opens with the report of its last four weeks (after the weekly close
  // the stats domain runs first).
  registry.add_demo_content([](demo::DemoSeed& seed) {
    seed.after_commit([&store = seed.store(), now = seed.now()]() -> Status {
      auto written = functions::analysis::write_report(store, demo::kDemoOrgId, now, "demo");
      return written.ok() ? Status::Ok() : written.status();
    });
    return Status::Ok();
  });
  // Share records and cached analyses have no rule: the server's alone.
  auto* services = registry.services();
  if (services == nullptr) return;
  functions::analysis::register_report_callables(services->callables, services->store,
                                                 services->limiter, [] { return epoch_seconds(); });
  functions::analysis::register_report_triggers(services->triggers, services->store);
  functions::analysis::register_ai_callable(services->callables, services->store, services->limiter,
                                            functions::analysis::AiSettings::from_environment(),
                                            [] { return epoch_seconds(); });
}

}  // namespace quorvel::domains
