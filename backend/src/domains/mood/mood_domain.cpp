#include "domains/mood/mood_domain.h"

#include "common/clock.h"
#include "domains/mood/checkin_reminders.h"
#include "domains/mood/checkin_reward.h"
#include "domains/mood/checkin_rules.h"
#include "domains/mood/flash_demo.h"
#include "domains/mood/flash_lifecycle.h"
#include "domains/mood/flash_rules.h"
#include "domains/mood/mood_demo.h"
#include "domains/mood/pulse_demo.h"
#include "domains/mood/pulse_job.h"
#include "rules/field_checks.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace quorvel::domains {

namespace {

// Integration tests stop the server between a check-in's commit and its reward; they hold the
// reward back with QUORVEL_TEST_CHECKIN_REWARD_DELAY_MS (at most a minute). Unset in service.
std::chrono::milliseconds reward_delay_for_tests() {
  const char* value =
      std::getenv("QUORVEL_TEST_CHECKIN_REWARD_DELAY_MS");  // NOLINT(concurrency-mt-unsafe)
  if (value == nullptr || *value == '\0') return std::chrono::milliseconds(0);
  const long millis = std::clamp(std::strtol(value, nullptr, 10), 0L, 60'000L);
  spdlog::warn("check-in rewards are held back {} ms (test setting)", millis);
  return std::chrono::milliseconds(millis);
}

}  // namespace

void register_mood(DomainRegistry& registry) {
  registry.add_rules(rules::checkin_rules());
  for (auto& rules : rules::flash_mood_rules()) registry.add_rules(std::move(rules));
  // The Pulse snapshot: its member reads it (decided from the path, so a missing one reads as
  // absent); only the nightly job writes it.
  registry.add_rules(
      {.pattern = "orgs/{orgId}/users/{uid}/engagement/{docId}", .read = rules::owner()});
  registry.add_indexed_field("userId");
  registry.add_indexed_field("status");
  // A member's engagement goes with their account.
  registry.member_data().add_member_collection("engagement");
  registry.add_demo_content(add_mood_demo);
  registry.add_demo_content(add_flash_demo);
  registry.add_demo_content(add_pulse_demo);
  auto* services = registry.services();
  if (services == nullptr) return;
  functions::mood::register_checkin_reward(services->store, services->triggers,
                                           reward_delay_for_tests());
  auto& store = services->store;
  functions::mood::register_flash_lifecycle(store, services->triggers, services->scheduler);
  functions::mood::register_pulse_job(store, services->scheduler);
  services->scheduler.every("mood.checkin-reminders", functions::mood::kReminderIntervalSeconds,
                            [&store](const nlohmann::json&) -> Status {
                              auto sent =
                                  functions::mood::send_checkin_reminders(store, epoch_seconds());
                              if (!sent.ok()) return sent.status();
                              if (sent.value() > 0)
                                spdlog::info("check-in reminders sent: {}", sent.value());
                              return Status::Ok();
                            });
}

}  // namespace quorvel::domains
