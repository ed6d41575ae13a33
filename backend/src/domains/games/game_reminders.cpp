/*
 * Queues reminder tasks for a live game and, when one fires, reads the stored game again to decide
 * who is still to be told. game_scheduled() and lobby_opened() write a small payload of ids and a
 * type; the scheduler later hands it to run() through the handler that register_task() installs.
 * run() then takes the timed path, which tells the registrants, or the lobby path, which tells
 * those of them with no player document. Both end in tell(), and nothing is remembered here
 * between queuing and running, so the payload and the store must carry it.
 */
#include "domains/games/game_reminders.h"

#include "domains/games/game_engine.h"
#include "domains/notifications/notify.h"
#include "store/documents_in.h"
#include "store/map_fields.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

namespace quorvel::domains::games {

namespace {

constexpr const char* kLobbyReminder = "blindtest_lobby_reminder";

// The lobby reminder uses this key as it is; game_scheduled() adds "@" and the start time, so a
// game moved to another time gets tasks of its own beside the old ones.
std::string task_key(const std::string& org_id, const std::string& game_id,
                     const std::string& type) {
  return std::string(kRemindTask) + ":" + org_id + "/" + game_id + "/" + type;
}

// Tells each member once: the notification's id comes from the type and `key`.
Result<int> tell(store::Store& store, const std::string& org_id, const std::string& game_id,
                 const std::string& game_name, const std::string& type, const std::string& key,
                 const std::vector<std::string>& uids) {
  int told = 0;
  for (const auto& uid : uids) {
    // A failure ends the loop with some members already told. Running the task again is harmless:
    // they are passed over by their fixed notification id, and they add nothing to the count.
    ASSIGN_OR_RETURN(const bool created,
                     notifications::notify(store, {.org_id = org_id,
                                                   .uid = uid,
                                                   .type = type,
                                                   .key = key,
                                                   .data = {{"gameId", game_id}},
                                                   .values = {{"name", game_name}}}));
    told += created ? 1 : 0;
  }
  return told;
}

Result<std::vector<std::string>> ids_in(store::Store& store, const std::string& collection) {
  ASSIGN_OR_RETURN(const auto documents, store::documents_in(store, collection));
  std::vector<std::string> ids;
  ids.reserve(documents.size());
  for (const auto& document : documents) ids.emplace_back(document.id());
  return ids;
}

}  // namespace

GameReminders::GameReminders(store::Store& store, jobs::Scheduler& scheduler,
                             std::function<std::int64_t()> now_ms)
    : store_(store), scheduler_(scheduler), now_ms_(std::move(now_ms)) {}

void GameReminders::game_scheduled(const std::string& org_id, const std::string& game_id,
                                   std::int64_t scheduled_at) {
  const std::int64_t now = now_ms_() / 1000;
  for (const auto& reminder : kTimedReminders) {
    // With a start at 10000 and now at 7000, the one-hour reminder (6400) is skipped, while the
    // other two are queued for 9100 and 9940.
    const std::int64_t due = scheduled_at - reminder.lead_seconds;
    // A moment already reached when the game is scheduled would repeat the scheduling notice.
    if (due <= now) continue;
    scheduler_.schedule(
        kRemindTask, due,
        {{"orgId", org_id},
         {"gameId", game_id},
         {"type", reminder.type},
         {"scheduledAt", scheduled_at}},
        task_key(org_id, game_id, reminder.type) + "@" + std::to_string(scheduled_at));
  }
}

void GameReminders::lobby_opened(const std::string& org_id, const std::string& game_id) {
  scheduler_.schedule(kRemindTask, (now_ms_() / 1000) + kLobbyReminderDelaySeconds,
                      {{"orgId", org_id}, {"gameId", game_id}, {"type", kLobbyReminder}},
                      task_key(org_id, game_id, kLobbyReminder));
}

Result<int> GameReminders::run(const nlohmann::json& payload) {
  if (!payload.is_object()) return 0;
  const auto org_id = payload.value("orgId", std::string());
  const auto game_id = payload.value("gameId", std::string());
  const auto type = payload.value("type", std::string());
  if (org_id.empty() || game_id.empty()) return 0;  // a payload this version did not write
  // Must come before the look at scheduledAt, which lobby_opened() does not put in its payload.
  if (type == kLobbyReminder) return run_lobby(org_id, game_id);
  const auto planned_at = payload.find("scheduledAt");
  if (planned_at == payload.end() || !planned_at->is_number_integer()) return 0;
  return run_timed(org_id, game_id, type, planned_at->get<std::int64_t>());
}

Result<int> GameReminders::run_timed(const std::string& org_id, const std::string& game_id,
                                     const std::string& type, std::int64_t planned_at) {
  const auto reminder = std::find_if(kTimedReminders.begin(), kTimedReminders.end(),
                                     [&type](const auto& r) { return type == r.type; });
  if (reminder == kTimedReminders.end()) return 0;
  const auto path = game_path(org_id, game_id);
  ASSIGN_OR_RETURN(const auto document, store_.get(path));
  const store::Map* game = store::data_of(document);
  const auto status = store::text_of(game, "status");
  // Not started yet, and still at the time the reminder was planned for.
  if (status != "scheduled" && status != "lobby") return 0;
  // A task queued for an earlier start time is still in the scheduler after a move; this is where
  // it ends without telling anyone.
  if (store::seconds_of(game, "scheduledAt") != planned_at) return 0;
  // Overtaken: the next reminder (or the start) is due as well, after the server was down.
  const auto next = std::next(reminder);
  // For a start at 10000, the one-hour reminder gives way from 9100, the fifteen-minute one from
  // 9940 and the last one from 10000, the start itself.
  const std::int64_t overtaken_at =
      planned_at - (next == kTimedReminders.end() ? 0 : next->lead_seconds);
  if (now_ms_() / 1000 >= overtaken_at) return 0;
  ASSIGN_OR_RETURN(const auto registrants, ids_in(store_, path + "/registrations"));
  // The key names the time: a game moved to another time reminds its registrants again.
  return tell(store_, org_id, game_id, game_name(*game), type,
              game_id + "-" + std::to_string(planned_at), registrants);
}

Result<int> GameReminders::run_lobby(const std::string& org_id, const std::string& game_id) {
  const auto path = game_path(org_id, game_id);
  ASSIGN_OR_RETURN(const auto document, store_.get(path));
  const store::Map* game = store::data_of(document);
  if (store::text_of(game, "status") != "lobby") return 0;
  ASSIGN_OR_RETURN(const auto registrants, ids_in(store_, path + "/registrations"));
  ASSIGN_OR_RETURN(const auto players, ids_in(store_, path + "/players"));
  // Having a player document counts as joined, whatever its fields say, so a player marked as
  // having left is not called back.
  const std::set<std::string> joined(players.begin(), players.end());
  std::vector<std::string> waited_for;
  for (const auto& uid : registrants) {
    if (!joined.contains(uid)) waited_for.push_back(uid);
  }
  // The key is the game id alone, so a member gets this reminder once per game, even if its time
  // changes.
  return tell(store_, org_id, game_id, game_name(*game), kLobbyReminder, game_id, waited_for);
}

void GameReminders::register_task() {
  // The handler keeps a pointer to this object, which must therefore live as long as the scheduler
  // can run tasks.
  scheduler_.on(kRemindTask, [this](const nlohmann::json& payload) -> Status {
    auto told = run(payload);
    return told.ok() ? Status::Ok() : told.status();
  });
}

}  // namespace quorvel::domains::games
