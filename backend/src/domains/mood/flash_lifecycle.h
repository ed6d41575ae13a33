// The backend's part of a flash mood's life:
// - created: counts the members it asks (`targetCount`, the creator left out), marks it
//   `isAnonymized` when they are fewer than the organisation's anonymity floor, tells them
//   (`zerezuzor_created`) and schedules its closing at `expiresAt` on the durable scheduler;
// - answered: counts the answer exactly once and credits the member +20 coins exactly once. The
//   answer counters stay on the poll when its audience reaches the floor; below it they are kept
//   in `tally/counts` beside the poll, which nobody reads (managers never see them);
// - reminded: half-way through its life, the members asked who have not answered yet are told
//   once (`zerezuzor_reminder`, flash_reminder.h);
// - closed: `status` becomes "closed" at `expiresAt`; a sweep at start-up (and every few minutes)
//   closes any poll found past its time (the server was down at that moment) and schedules the
//   closing of active polls no trigger saw being created.
#pragma once

#include "jobs/scheduler.h"
#include "store/store.h"
#include "store/triggers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::functions::mood {

inline constexpr std::int64_t kFlashAnswerReward = 20;
inline constexpr std::int64_t kFlashSweepIntervalSeconds = 300;

// The ledger key of a member's reward for answering a poll: one per poll and member.
std::string flash_reward_key(const std::string& poll_id);

// Counts a new answer and credits its author (the trigger's work). Safe to run more than once.
Status count_flash_answer(store::Store& store, const std::string& org_id,
                          const std::string& poll_id, const std::string& uid);

// The members a poll asks: active, in its audience, its creator left out.
Result<std::vector<std::string>> flash_poll_targets(store::Store& store, const std::string& org_id,
                                                    const store::Document& poll);

// Fills targetCount and isAnonymized, and tells the members asked. Safe to run more than once.
Status prepare_flash_poll(store::Store& store, const std::string& org_id,
                          const std::string& poll_id);

// Closes the poll when it is active and past its time at `now`; true when it closed it now.
Result<bool> close_flash_poll(store::Store& store, const std::string& org_id,
                              const std::string& poll_id, std::int64_t now);

// Schedules the poll's closing at `expires_at`; false when it is already scheduled.
bool schedule_flash_close(jobs::Scheduler& scheduler, const std::string& org_id,
                          const std::string& poll_id, std::int64_t expires_at);

// Closes every active poll past its time, in every organisation, and schedules the closing of
// the others (when `scheduler` is given); returns how many it closed.
Result<int> sweep_flash_polls(store::Store& store, jobs::Scheduler* scheduler, std::int64_t now);

// Brings a running poll's end forward to `in_seconds` from now (0: closes it now) and schedules
// its closing then; false when the poll is not running or already ends sooner. Operators' tool.
Result<bool> end_flash_poll(store::Store& store, jobs::Scheduler& scheduler,
                            const std::string& org_id, const std::string& poll_id,
                            std::int64_t in_seconds);

// Registers the triggers, the closing task and the sweep.
void register_flash_lifecycle(store::Store& store, store::TriggerRegistry& triggers,
                              jobs::Scheduler& scheduler);

}  // namespace quorvel::functions::mood
