/*
 * Connects the mood check-in features to the server: a reward registered on the store's triggers
 * and a recurring job that sends reminders. Both work on the same store, which must outlive the
 * scheduler's worker.
 */
#include "functions/mood/mood_features.h"

#include "common/clock.h"
#include "functions/mood/checkin_reminders.h"
#include "functions/mood/checkin_reward.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace quorvel::functions {

namespace {

// Integration tests stop the server between a check-in's commit and its reward; they hold the
// reward back with QUORVEL_TEST_CHECKIN_REWARD_DELAY_MS (at most a minute). Unset in service.
std::chrono::milliseconds reward_delay_for_tests() {
  const char* value =
      std::getenv("QUORVEL_TEST_CHECKIN_REWARD_DELAY_MS");  // NOLINT(concurrency-mt-unsafe)
  if (value == nullptr || *value == '\0') return std::chrono::milliseconds(0);
  // Text that is not a number reads as 0, a negative value becomes 0, and 90000 is cut to 60000.
  const long millis = std::clamp(std::strtol(value, nullptr, 10), 0L, 60'000L);
  spdlog::warn("check-in rewards are held back {} ms (test setting)", millis);
  return std::chrono::milliseconds(millis);
}

}  // namespace

void register_mood_features(FeatureServices& services) {
  mood::register_checkin_reward(services.store, services.triggers, reward_delay_for_tests());
  auto& store = services.store;
  // The lambda captures the store itself, not `services`, so it does not depend on that struct's
  // lifetime.
  services.scheduler.every("mood.checkin-reminders", mood::kReminderIntervalSeconds,
                           [&store](const nlohmann::json&) -> Status {
                             auto sent = mood::send_checkin_reminders(store, epoch_seconds());
                             // Returning the error makes the scheduler retry this run with
                             // back-off instead of waiting for the next interval.
                             if (!sent.ok()) return sent.status();
                             if (sent.value() > 0) {
                               spdlog::info("check-in reminders sent: {}", sent.value());
                             }
                             return Status::Ok();
                           });
}

}  // namespace quorvel::functions
