/*
 * Exposes the games to signed-in clients. register_game_callables binds each public name to a
 * handler that confirms the caller belongs to the organisation, checks the organiser role where
 * the action needs it, validates the remaining input and then calls the engine or the schedule
 * functions. Creating a game goes through create_game, which also files a weekly schedule on
 * request. Member actions share one handler that differs only in the engine method it calls.
 * Errors come back as a Status, with messages in French for the user.
 */
#include "domains/games/game_callables.h"

#include "common/plain_id.h"
#include "domains/games/game_autopilot.h"
#include "store/map_fields.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cctype>
#include <ctime>

namespace quorvel::domains::games {

namespace {

using functions::CallContext;
using nlohmann::json;

// The caller's uid (callables of this file all require a signed-in caller).
std::string caller_uid(const CallContext& context) {
  return context.caller.has_value() ? context.caller->uid : std::string();
}

// The organisation comes from the request but must equal the caller's own, so handlers call this
// before using the id in a store path.
Result<std::string> caller_org(const CallContext& context, const json& data) {
  ASSIGN_OR_RETURN(auto org_id, functions::required_string(data, "orgId", 128));
  if (!context.caller || context.caller->org_id != org_id) {
    return Status{Code::kPermissionDenied, "Organisation d'un autre membre."};
  }
  return org_id;
}

Result<std::string> game_id_of(const json& data) {
  ASSIGN_OR_RETURN(auto game_id, functions::required_string(data, "gameId", 64));
  if (!is_plain_id(game_id, 64))
    return Status{Code::kInvalidArgument, "Identifiant de partie invalide."};
  return game_id;
}

// Administrators and managers schedule, open and start games.
Status require_organiser(store::Store& store, const std::string& org_id, const std::string& uid) {
  // The role is read from the stored profile on each call, not taken from the request. A profile
  // without `isActive` counts as active, since only an explicit false refuses. The `isManager`
  // flag is enough whatever the role says.
  ASSIGN_OR_RETURN(const auto profile, store.get("orgs/" + org_id + "/users/" + uid));
  const auto* data = store::data_of(profile);
  const bool inactive = store::is_false(data, "isActive");
  const auto role = store::text_of(data, "role");
  const bool organiser = role == "admin" || role == "manager" || store::is_true(data, "isManager");
  if (data == nullptr || inactive || !organiser) {
    return Status{Code::kPermissionDenied, "Action réservée aux administrateurs et managers."};
  }
  return Status::Ok();
}

// Reads exactly `count` digits from position `at`: with "2030-04-09", position 5 and count 2 give
// 4. `ok` is only ever cleared, never set back to true, so a caller can make several calls and
// test it once at the end. The bounds test allows positions past the end of the text.
int digits(std::string_view text, std::size_t at, std::size_t count, bool& ok) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    // std::isdigit is undefined for negative values, which a plain char can hold for accented
    // letters, hence the cast.
    if (i >= text.size() || std::isdigit(static_cast<unsigned char>(text[i])) == 0) {
      ok = false;
      return 0;
    }
    value = (value * 10) + (text[i] - '0');
  }
  return value;
}

// All the input checks come before the first write, so a refused request leaves neither a schedule
// nor a game behind.
Result<json> create_game(store::Store& store, GameEngine& engine, jobs::Scheduler& scheduler,
                         const std::function<std::int64_t()>& now_seconds, GameType type,
                         const CallContext& context, const json& data) {
  ASSIGN_OR_RETURN(const auto org_id, caller_org(context, data));
  RETURN_IF_ERROR(require_organiser(store, org_id, caller_uid(context)));
  ASSIGN_OR_RETURN(const auto when, functions::required_string(data, "scheduledAt", 64));
  const auto scheduled_at = parse_iso_time(when);
  if (!scheduled_at) return Status{Code::kInvalidArgument, "Date invalide (scheduledAt)."};
  // Exactly 60 seconds ahead is refused too, in line with the autopilot, whose next occurrence is
  // strictly later than its own 60-second lead.
  if (*scheduled_at <= now_seconds() + 60) {
    return Status{Code::kInvalidArgument, "La date doit être dans au moins 1 minute."};
  }
  const auto config = data.find("config");
  if (config == data.end() || !config->is_object()) {
    return Status{Code::kInvalidArgument, "Configuration manquante (config)."};
  }
  ASSIGN_OR_RETURN(const auto theme, functions::required_string(*config, "theme", 100));
  // The default applies only when the key is absent. An explicit null is kept as null and fails
  // the integer test.
  const auto count = config->value("questionCount", json(5));
  if (!count.is_number_integer() || (count != 5 && count != 10 && count != 15 && count != 20)) {
    return Status{Code::kInvalidArgument, "Nombre de questions : 5, 10, 15 ou 20."};
  }
  // The player minimum, automatic start and weekly flag sit at the top level of the request, while
  // the theme and question count sit inside `config`.
  const auto minimum = data.value("minPlayers", json(8));
  if (!minimum.is_number_integer() || minimum.get<int>() < 2 || minimum.get<int>() > 10 ||
      minimum.get<int>() % 2 != 0) {
    return Status{Code::kInvalidArgument, "Joueurs minimum : 2, 4, 6, 8 ou 10."};
  }
  const auto automatic = data.value("autoStartEnabled", json(true));
  if (!automatic.is_boolean())
    return Status{Code::kInvalidArgument, "autoStartEnabled : oui ou non."};
  const auto weekly = data.value("weekly", json(false));
  if (!weekly.is_boolean()) return Status{Code::kInvalidArgument, "weekly : oui ou non."};
  CreateGame request{.org_id = org_id,
                     .creator_uid = caller_uid(context),
                     .type = type,
                     .scheduled_at = *scheduled_at,
                     .theme = theme,
                     .question_count = count.get<int>(),
                     .auto_start = automatic.get<bool>(),
                     .min_players = minimum.get<int>()};
  json answer = json::object();
  if (weekly.get<bool>()) {
    // The theme is checked by creating the game: an unknown one must not leave a schedule.
    if (!engine.knows_theme(type, theme)) return Status{Code::kInvalidArgument, "Thème inconnu."};
    // The schedule comes first because its id goes into the game request. If creating the game
    // then fails, the schedule stays active and the autopilot asks for the game on a later run.
    ASSIGN_OR_RETURN(request.schedule_id, file_schedule(store, request));
    request.source = "autopilot";
    answer["scheduleId"] = request.schedule_id;
  }
  ASSIGN_OR_RETURN(answer["gameId"],
                   create_and_generate(engine, scheduler, request, now_seconds()));
  return answer;
}

using GameAction = Status (GameEngine::*)(const std::string&, const std::string&,
                                          const std::string&);

}  // namespace

// Accepts "YYYY-MM-DD", a "T" or space, "HH:MM", optional seconds with an optional fraction, then
// a mandatory zone: "Z", "+HH:MM" or "+HHMM", or the same with a minus. Other text gives nullopt.
std::optional<std::int64_t> parse_iso_time(std::string_view text) {
  bool ok = true;
  // The length test must come first: 16 characters cover the date and "HH:MM", so the fixed
  // positions read next exist.
  if (text.size() < 16 || text[4] != '-' || text[7] != '-' ||
      (text[10] != 'T' && text[10] != ' ') || text[13] != ':') {
    return std::nullopt;
  }
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0.
  tm.tm_year = digits(text, 0, 4, ok) - 1900;
  tm.tm_mon = digits(text, 5, 2, ok) - 1;
  tm.tm_mday = digits(text, 8, 2, ok);
  tm.tm_hour = digits(text, 11, 2, ok);
  tm.tm_min = digits(text, 14, 2, ok);
  std::size_t at = 16;
  if (at < text.size() && text[at] == ':') {
    tm.tm_sec = digits(text, at + 1, 2, ok);
    // Steps over the colon and two digits. If the text ends early, digits() has already cleared
    // `ok`, and the later tests on `at` guard against reading past the end. A fraction is skipped,
    // not rounded.
    at += 3;
    if (at < text.size() && text[at] == '.') {
      ++at;
      while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0) ++at;
    }
  }
  std::int64_t offset = 0;
  if (at < text.size() && text[at] == 'Z') {
    ++at;
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    const int sign = text[at] == '-' ? -1 : 1;
    const int hours = digits(text, at + 1, 2, ok);
    // With a colon the minutes start 4 characters after the sign and the zone takes 6; without it,
    // 3 and 5. A bare "+02" has no minutes, so digits() clears `ok` and the text is refused.
    const bool colon = at + 3 < text.size() && text[at + 3] == ':';
    const int minutes = digits(text, at + (colon ? 4 : 3), 2, ok);
    offset = static_cast<std::int64_t>(sign) *
             ((std::int64_t{hours} * 3600) + (std::int64_t{minutes} * 60));
    at += colon ? 6 : 5;
  } else {
    return std::nullopt;  // a time without its zone would depend on the server's
  }
  // `at` must have reached the end exactly, so trailing characters are refused. A seconds value of
  // 60 is allowed for leap seconds, and timegm carries it into the next minute.
  if (!ok || at != text.size() || tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 ||
      tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 60) {
    return std::nullopt;
  }
  // timegm reads the fields as UTC, whatever the server's zone. Subtracting the offset converts
  // local time: 10:00+02:00 has an offset of 7200 and becomes 08:00 UTC.
  return static_cast<std::int64_t>(timegm(&tm)) - offset;
}

// The handlers keep references to the store, engine and scheduler, which must outlive the
// registry's use of them. The clock function is copied into them.
void register_game_callables(functions::CallableRegistry& callables, store::Store& store,
                             GameEngine& engine, jobs::Scheduler& scheduler,
                             const std::function<std::int64_t()>& now_seconds) {
  using functions::Access;
  for (const auto& [name, type] : std::array{std::pair{"createBlindTestGame", GameType::kBlindTest},
                                             std::pair{"createLiveQuiz", GameType::kLiveQuiz}}) {
    // `type` is captured by value because the array it comes from ends with the loop, long before
    // the handler runs.
    callables.add(name, Access::kSignedIn,
                  [&store, &engine, &scheduler, now_seconds, type = type](
                      const CallContext& context, const json& data) {
                    return create_game(store, engine, scheduler, now_seconds, type, context, data);
                  });
  }
  // Member actions: the caller acts for themself.
  for (const auto& [name, action] : std::array{
           std::pair<const char*, GameAction>{"registerForBlindTest", &GameEngine::register_member},
           std::pair<const char*, GameAction>{"unregisterFromBlindTest",
                                              &GameEngine::unregister_member},
           std::pair<const char*, GameAction>{"joinBlindTestGame", &GameEngine::join},
           std::pair<const char*, GameAction>{"leaveBlindTestGame", &GameEngine::leave}}) {
    callables.add(
        name, Access::kSignedIn,
        [&engine, action = action](const CallContext& context, const json& data) -> Result<json> {
          ASSIGN_OR_RETURN(const auto org_id, caller_org(context, data));
          ASSIGN_OR_RETURN(const auto game_id, game_id_of(data));
          // The member acted for is the signed-in caller; no uid is read from the request. The
          // four engine methods share one signature, which lets a single handler serve them all.
          RETURN_IF_ERROR((engine.*action)(org_id, game_id, caller_uid(context)));
          return json::object();
        });
  }
  callables.add("openBlindTestLobby", Access::kSignedIn,
                [&store, &engine](const CallContext& context, const json& data) -> Result<json> {
                  // The order matters: the role check builds a path from the organisation id, so
                  // that id must already be confirmed as the caller's.
                  ASSIGN_OR_RETURN(const auto org_id, caller_org(context, data));
                  RETURN_IF_ERROR(require_organiser(store, org_id, caller_uid(context)));
                  ASSIGN_OR_RETURN(const auto game_id, game_id_of(data));
                  RETURN_IF_ERROR(engine.open_lobby(org_id, game_id));
                  return json::object();
                });
  callables.add("stopGameSchedule", Access::kSignedIn,
                [&store](const CallContext& context, const json& data) -> Result<json> {
                  ASSIGN_OR_RETURN(const auto org_id, caller_org(context, data));
                  RETURN_IF_ERROR(require_organiser(store, org_id, caller_uid(context)));
                  ASSIGN_OR_RETURN(const auto schedule_id,
                                   functions::required_string(data, "scheduleId", 64));
                  // The id is checked before stop_schedule makes it part of a store path. Ids from
                  // file_schedule are 17 characters long, well within the limit.
                  if (!is_plain_id(schedule_id, 64)) {
                    return Status{Code::kInvalidArgument, "Identifiant de programmation invalide."};
                  }
                  RETURN_IF_ERROR(stop_schedule(store, org_id, schedule_id, caller_uid(context)));
                  return json::object();
                });
  callables.add("startBlindTestGame", Access::kSignedIn,
                [&store, &engine](const CallContext& context, const json& data) -> Result<json> {
                  ASSIGN_OR_RETURN(const auto org_id, caller_org(context, data));
                  RETURN_IF_ERROR(require_organiser(store, org_id, caller_uid(context)));
                  ASSIGN_OR_RETURN(const auto game_id, game_id_of(data));
                  // A refusal by the engine is returned as the callable's own error; success
                  // answers with an empty object.
                  RETURN_IF_ERROR(engine.start(org_id, game_id));
                  return json::object();
                });
}

}  // namespace quorvel::domains::games
