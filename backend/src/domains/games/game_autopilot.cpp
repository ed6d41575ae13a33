/*
 * Turns a weekly schedule into one concrete game at a time. file_schedule stores the slot of a
 * first game, and stop_schedule marks it inactive. GameAutopilot::run reads the organisations and
 * their active schedules, works out the next moment of each slot, and passes it to
 * create_and_generate, which creates the game and queues the drawing of its questions. Time
 * arithmetic is in whole UTC seconds, while the injected clock gives milliseconds. Repeated runs
 * are expected, so ids and task keys are derived from their content rather than drawn at random.
 */
#include "domains/games/game_autopilot.h"

#include "domains/games/game_callables.h"
#include "domains/games/track_audio.h"
#include "store/map_fields.h"
#include "store/path.h"
#include "store/run_transaction.h"
#include "store/write.h"

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cinttypes>
#include <cstdio>

namespace quorvel::domains::games {

namespace {

using store::Map;

// 1970-01-01 was a Thursday.
constexpr std::int64_t kEpochWeekday = 4;

// C++ division rounds towards zero, which would put moments before 1970 in the wrong day. For -60
// and 86400 the quotient is 0 with a remainder and opposite signs, so the result becomes -1, the
// day before the epoch.
std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
  const auto quotient = value / divisor;
  return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

std::string type_name(GameType type) {
  return type == GameType::kLiveQuiz ? "livequiz" : "blindtest";
}

// The game of the schedule's occurrence at `at`, as its creator would have asked for it.
CreateGame occurrence_of(const std::string& org_id, const std::string& schedule_id,
                         const Map& schedule, std::int64_t at) {
  // Missing fields fall back to 5 questions, 8 players and automatic start, the defaults
  // create_game uses too. Only an explicit false turns automatic start off, and a game type other
  // than "livequiz" gives a blind test.
  return {.org_id = org_id,
          .creator_uid = store::text_or_empty(&schedule, "createdBy"),
          .type = store::text_of(&schedule, "gameType") == "livequiz" ? GameType::kLiveQuiz
                                                                      : GameType::kBlindTest,
          .scheduled_at = at,
          .theme = store::text_or_empty(&schedule, "theme"),
          .question_count =
              static_cast<int>(store::whole_number_of(&schedule, "questionCount").value_or(5)),
          .auto_start = !store::is_false(&schedule, "autoStart"),
          .min_players = static_cast<int>(
              store::whole_number_of(&schedule, "minPlayersForAutoStart").value_or(8)),
          .source = "autopilot",
          .schedule_id = schedule_id};
}

}  // namespace

// Day 0 has weekday 4, so moment 0 gives Thursday 00:00. For -60 the day is -1 and the second of
// the day 86340, which gives Wednesday 23:59. The second "+ 7) % 7" keeps the weekday in 0 to 6
// for negative days. Seconds within the minute are dropped.
WeeklySlot slot_of(std::int64_t at) {
  const auto day = floor_div(at, kSecondsPerDay);
  const auto second_of_day = at - (day * kSecondsPerDay);
  return {.weekday = static_cast<int>(((day + kEpochWeekday) % 7 + 7) % 7),
          .hour = static_cast<int>(second_of_day / 3600),
          .minute = static_cast<int>((second_of_day % 3600) / 60)};
}

std::int64_t next_occurrence(const WeeklySlot& slot, std::int64_t after) {
  const auto day = floor_div(after, kSecondsPerDay);
  const auto weekday = ((day + kEpochWeekday) % 7 + 7) % 7;
  // Days to wait, from 0 to 6. From a Thursday (4) to a Monday slot (1) this is (1 - 4 + 7) % 7 =
  // 4.
  const auto ahead = (slot.weekday - weekday + 7) % 7;
  auto at = ((day + ahead) * kSecondsPerDay) + (std::int64_t{slot.hour} * 3600) +
            (std::int64_t{slot.minute} * 60);
  // Needed when the slot falls today but its time has passed or is exactly `after`: at Thursday
  // 10:00, a Thursday 09:00 slot moves to next week.
  if (at <= after) at += kWeekSeconds;
  return at;
}

std::string schedule_path(const std::string& org_id, const std::string& schedule_id) {
  return "orgs/" + org_id + "/gameSchedules/" + schedule_id;
}

Result<std::string> file_schedule(store::Store& store, const CreateGame& first) {
  // The id is a hash of what identifies the request, so a retry reaches the same document. Line
  // breaks keep neighbouring fields from running together. The player minimum and automatic start
  // are left out: a request differing only in those finds the existing schedule and leaves its
  // stored values alone.
  const auto hash = stable_hash(
      first.org_id + "\n" + first.creator_uid + "\n" + type_name(first.type) + "\n" + first.theme +
      "\n" + std::to_string(first.scheduled_at) + "\n" + std::to_string(first.question_count));
  // "w", 16 hexadecimal digits and the terminating zero take 18 of the 20 characters.
  std::array<char, 20> id_text{};
  (void)std::snprintf(id_text.data(), id_text.size(), "w%016" PRIx64, hash);
  const std::string id = id_text.data();
  ASSIGN_OR_RETURN(const auto path, store::parse_path(schedule_path(first.org_id, id)));
  const auto slot = slot_of(first.scheduled_at);
  const Map schedule = {{"gameType", type_name(first.type)},
                        {"theme", first.theme},
                        {"questionCount", first.question_count},
                        {"weekday", slot.weekday},
                        {"hour", slot.hour},
                        {"minute", slot.minute},
                        {"minPlayersForAutoStart", first.min_players},
                        {"autoStart", first.auto_start},
                        {"active", true},
                        {"startsAt", store::time_value(first.scheduled_at)},
                        {"createdBy", first.creator_uid},
                        {"createdAt", store::server_timestamp()}};
  RETURN_IF_ERROR(
      store::run_transaction<bool>(store, [&](store::TransactionRound& round) -> Result<bool> {
        // Reading and writing in one transaction keeps a simultaneous stop or retry from slipping
        // in between. A schedule already active is left untouched.
        ASSIGN_OR_RETURN(const auto stored, round.get(path.text));
        if (!stored.exists) {
          round.write(store::create_write(path, schedule));
        } else if (!store::is_true(stored.data.get(), "active")) {
          // Filing again after a stop changes only these three fields, so the original creator,
          // creation time and first game are kept.
          round.write(store::update_write(
              path, {{{"active"}, true}, {{"stoppedAt"}, nullptr}, {{"stoppedBy"}, nullptr}}));
        }
        return true;
      }).status());
  return id;
}

Status stop_schedule(store::Store& store, const std::string& org_id, const std::string& schedule_id,
                     const std::string& uid) {
  ASSIGN_OR_RETURN(const auto path, store::parse_path(schedule_path(org_id, schedule_id)));
  return store::run_transaction<bool>(
             store,
             [&](store::TransactionRound& round) -> Result<bool> {
               ASSIGN_OR_RETURN(const auto stored, round.get(path.text));
               if (!stored.exists) {
                 return Status{Code::kNotFound, "Programmation introuvable."};
               }
               // Returning before any write keeps the time and author of the first stop.
               if (!store::is_true(stored.data.get(), "active")) return false;
               round.write(store::update_write(path, {{{"active"}, false},
                                                      {{"stoppedAt"}, store::server_timestamp()},
                                                      {{"stoppedBy"}, uid}}));
               return true;
             })
      .status();
}

Result<std::string> create_and_generate(GameEngine& engine, jobs::Scheduler& scheduler,
                                        const CreateGame& request, std::int64_t now_seconds) {
  ASSIGN_OR_RETURN(auto game_id, engine.create(request));
  // The task needs the id, so the game is created first. The last argument is built from the
  // organisation and game alone, so a retry passes the same key.
  scheduler.schedule(kGenerateTask, now_seconds, {{"orgId", request.org_id}, {"gameId", game_id}},
                     std::string(kGenerateTask) + ":" + request.org_id + "/" + game_id);
  return game_id;
}

GameAutopilot::GameAutopilot(store::Store& store, GameEngine& engine, jobs::Scheduler& scheduler,
                             std::function<std::int64_t()> now_ms)
    : store_(store), engine_(engine), scheduler_(scheduler), now_ms_(std::move(now_ms)) {}

Status GameAutopilot::ensure_next_game(const std::string& org_id, const std::string& schedule_id,
                                       const Map& schedule, std::int64_t now) {
  const auto weekday = store::whole_number_of(&schedule, "weekday");
  const auto hour = store::whole_number_of(&schedule, "hour");
  const auto minute = store::whole_number_of(&schedule, "minute");
  // Checked before the values are narrowed to int and used in date arithmetic, where an hour of 25
  // would silently land on the next day.
  if (!weekday || !hour || !minute || *weekday < 0 || *weekday > 6 || *hour < 0 || *hour > 23 ||
      *minute < 0 || *minute > 59) {
    return Status{Code::kInvalidArgument, "Jour ou heure de la programmation invalide."};
  }
  auto at = next_occurrence({.weekday = static_cast<int>(*weekday),
                             .hour = static_cast<int>(*hour),
                             .minute = static_cast<int>(*minute)},
                            now + kMinimumLeadSeconds);
  // Nothing before the first game the organiser chose.
  if (const auto starts_at = store::seconds_of(&schedule, "startsAt");
      starts_at && at < *starts_at) {
    // While the first game is weeks away, next_occurrence would give an earlier week. Using the
    // stored start instead makes each run until then ask for that same first game.
    at = *starts_at;
  }
  return create_and_generate(engine_, scheduler_, occurrence_of(org_id, schedule_id, schedule, at),
                             now)
      .status();
}

Result<int> GameAutopilot::run() {
  const auto now = now_ms_() / 1000;
  ASSIGN_OR_RETURN(const auto orgs_at, store::parse_path("orgs"));
  ASSIGN_OR_RETURN(const auto orgs, store_.query(store::Query{.collection = orgs_at}));
  int looked_after = 0;
  for (const auto& org : orgs) {
    // A suspended organisation's members cannot play: its weekly games wait for it to return.
    if (!store::is_active(org.data.get())) continue;
    const std::string org_id(org.id());
    // A failed read of an organisation's schedules ends the whole run with its error, unlike a
    // failure on a single schedule below, which is logged and skipped.
    ASSIGN_OR_RETURN(const auto schedules_at,
                     store::parse_path("orgs/" + org_id + "/gameSchedules"));
    ASSIGN_OR_RETURN(const auto schedules, store_.query(store::Query{.collection = schedules_at}));
    for (const auto& schedule : schedules) {
      if (schedule.data == nullptr || !store::is_true(schedule.data.get(), "active")) continue;
      const std::string schedule_id(schedule.id());
      if (auto done = ensure_next_game(org_id, schedule_id, *schedule.data, now); !done.ok()) {
        spdlog::error("weekly game {}/{}: {}", org_id, schedule_id, done.message());
        continue;
      }
      ++looked_after;
    }
  }
  return looked_after;
}

void GameAutopilot::register_tasks() {
  // The task captures `this`, so the autopilot must outlive the scheduler's use of it. The count
  // from run() is dropped and only its status reaches the scheduler.
  auto run_task = [this](const nlohmann::json&) { return run().status(); };
  scheduler_.every(kAutopilotTask, kAutopilotIntervalSeconds, run_task);
  // The start-up task has its own name and handler, set before it is queued, so it does not depend
  // on when the hourly one is next due.
  scheduler_.on(kAutopilotStartupTask, run_task);
  scheduler_.schedule(kAutopilotStartupTask, now_ms_() / 1000, nlohmann::json::object(),
                      kAutopilotStartupTask);
}

}  // namespace quorvel::domains::games
