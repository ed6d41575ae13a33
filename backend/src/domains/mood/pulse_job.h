// The nightly Pulse job: for every active member, the snapshot
// orgs/{orgId}/users/{uid}/engagement/current (moodScore, previousScore, level, regularityGate,
// recentActions, day) computed from their ledger of the last 60 days.
//
// Idempotent: a snapshot remembers the day it was computed for; computing again the same day
// gives the same document (previousScore is the score of the day before, kept), computing on a
// new day moves the last score into previousScore. The job runs hourly from 02:00 UTC and does an
// organisation's members once a day (a run record in orgs/{orgId}/pulseRuns/{day}).
#pragma once

#include "common/status.h"
#include "jobs/scheduler.h"
#include "store/store.h"

#include <cstdint>
#include <string>

namespace quorvel::functions::mood {

inline constexpr int kPulseHourUtc = 2;

// Computes and writes the snapshots of the organisation's active members for the day of `now`;
// returns how many it wrote.
Result<int> compute_organisation_pulse(store::Store& store, const std::string& org_id,
                                       std::int64_t now);

// Every active organisation not yet done today, from kPulseHourUtc on; returns the snapshots
// written.
// "YYYY-MM-DD" of a UTC day number (days since 1970-01-01).
std::string day_key(std::int64_t day);

Result<int> run_nightly_pulse(store::Store& store, std::int64_t now);

void register_pulse_job(store::Store& store, jobs::Scheduler& scheduler);

}  // namespace quorvel::functions::mood
