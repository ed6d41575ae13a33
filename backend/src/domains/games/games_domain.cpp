/*
 * Wires the games domain into the server: rules, indexed fields and demo content first, then the
 * engine with its clock, reminders, autopilot, scheduled tasks and callables. A game moves forward
 * through engine.advance, reached from three sides here: the clock's callback, a scheduled task,
 * and a sweep over all organisations that picks up games whose wake-up was lost. The callbacks
 * share one runtime through raw pointers, so it has to outlive them. Handlers are registered
 * before the start-up sweep is scheduled.
 */
#include "domains/games/games_domain.h"

#include "common/clock.h"
#include "domains/games/game_autopilot.h"
#include "domains/games/game_callables.h"
#include "domains/games/game_clock.h"
#include "domains/games/game_engine.h"
#include "domains/games/game_reminders.h"
#include "domains/games/game_rules.h"
#include "domains/games/games_demo.h"
#include "store/path.h"

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

namespace quorvel::domains {

namespace {

// The game code counts in milliseconds, while the scheduler call at the end of registration is
// given epoch seconds.
std::int64_t now_ms() { return epoch_micros() / 1000; }

// The engine is declared first because the autopilot takes it by reference and members are built
// in declaration order; destruction runs backwards, so the engine goes last. The clock is a
// pointer because it is created later, once its callback can capture the engine's address.
struct GamesRuntime {
  games::GameEngine engine;
  games::GameReminders reminders;
  games::GameAutopilot autopilot;
  std::unique_ptr<games::GameClock> clock;

  GamesRuntime(DomainServices& services)
      : engine(services.store, games::shipped_content(), services.save_stored_file, now_ms),
        reminders(services.store, services.scheduler, now_ms),
        autopilot(services.store, engine, services.scheduler, now_ms) {}
};

Status advance_from_task(games::GameEngine& engine, const nlohmann::json& payload) {
  // The object check comes first because value() throws on other JSON types. The null default
  // makes an absent key fail is_string just as a wrong type does.
  if (!payload.is_object() || !payload.value("orgId", nlohmann::json()).is_string() ||
      !payload.value("gameId", nlohmann::json()).is_string()) {
    return Status::Ok();  // nothing to do with a payload this version did not write
  }
  return engine.advance(payload["orgId"].get<std::string>(), payload["gameId"].get<std::string>());
}

// Draws the questions of games still being prepared and wakes every game that is not over, in
// every organisation: at start-up (games whose wake-up
// tasks were lost, or were written by an administration command) and every minute after.
Status sweep_games(store::Store& store, games::GameEngine& engine) {
  ASSIGN_OR_RETURN(const auto orgs_at, store::parse_path("orgs"));
  ASSIGN_OR_RETURN(const auto orgs, store.query(store::Query{.collection = orgs_at}));
  store::Array live;
  // Finished games are left out, so the sweep's cost does not grow with past games; those still
  // generating need a different call and are queried apart.
  for (const char* status : {"scheduled", "lobby", "countdown", "playing", "revealing",
                             "tiebreaker_intro", "tiebreaker_playing", "tiebreaker_revealing"}) {
    live.emplace_back(status);
  }
  for (const auto& org : orgs) {
    const std::string org_id(org.id());
    ASSIGN_OR_RETURN(const auto games_at,
                     store::parse_path("orgs/" + org_id + "/addons/blindtest/games"));
    // Both lists are read before any game is touched, so a game whose questions are drawn in this
    // pass is not in this one and is left to a later sweep.
    ASSIGN_OR_RETURN(const auto games,
                     store.query(store::Query{
                         .collection = games_at,
                         .filters = {{{"status"}, store::Filter::Op::kIn, store::Value(live)}}}));
    ASSIGN_OR_RETURN(
        const auto preparing,
        store.query(store::Query{
            .collection = games_at,
            .filters = {{{"status"}, store::Filter::Op::kEqual, store::Value("generating")}}}));
    for (const auto& game : preparing) {
      // A failure in one game is only logged, so the others still get their turn; a failed query,
      // by contrast, ends the whole sweep.
      if (auto done = engine.generate(org_id, std::string(game.id())); !done.ok()) {
        spdlog::error("game {}/{}: {}", org_id, game.id(), done.message());
      }
    }
    for (const auto& game : games) {
      if (auto done = engine.advance(org_id, std::string(game.id())); !done.ok()) {
        spdlog::error("game {}/{}: {}", org_id, game.id(), done.message());
      }
    }
  }
  return Status::Ok();
}

}  // namespace

void register_games(DomainRegistry& registry) {
  for (auto& rules : rules::game_rules()) registry.add_rules(std::move(rules));
  registry.add_indexed_field("questionIndex");
  registry.add_indexed_field("uid");
  registry.add_indexed_field("status");
  registry.add_demo_content(add_games_demo);
  auto* services = registry.services();
  // Without services there is no store or scheduler to run on, so only the rules, indexed fields
  // and demo content are registered.
  if (services == nullptr) return;
  auto runtime = std::make_shared<GamesRuntime>(*services);
  // Stays valid when the shared pointer is copied, because the runtime itself remains at one place
  // on the heap.
  auto* engine = &runtime->engine;
  runtime->clock = std::make_unique<games::GameClock>(
      &services->scheduler,
      [engine](const std::string& org_id, const std::string& game_id) {
        if (auto done = engine->advance(org_id, game_id); !done.ok()) {
          spdlog::error("game {}/{}: {}", org_id, game_id, done.message());
        }
      },
      now_ms);
  // Clock and engine need each other, so they are joined in two steps: the clock gets a callback
  // into the engine above, and the engine gets the clock's wake_at here.
  engine->set_wake_up([clock = runtime->clock.get()](
                          const std::string& org_id, const std::string& game_id,
                          std::int64_t due_ms) { clock->wake_at(org_id, game_id, due_ms); });
  engine->set_reminders(&runtime->reminders);
  runtime->reminders.register_task();
  runtime->autopilot.register_tasks();
  services->scheduler.on(games::kAdvanceTask, [engine](const nlohmann::json& payload) {
    return advance_from_task(*engine, payload);
  });
  services->scheduler.on(games::kGenerateTask, [engine](const nlohmann::json& payload) -> Status {
    if (!payload.is_object() || !payload.value("orgId", nlohmann::json()).is_string()) {
      return Status::Ok();
    }
    return engine->generate(payload["orgId"].get<std::string>(),
                            payload["gameId"].get<std::string>());
  });
  // Binds the store itself by reference, not the local services pointer; both sweep registrations
  // below take a copy of this lambda.
  auto sweep = [engine, &store = services->store](const nlohmann::json&) {
    return sweep_games(store, *engine);
  };
  services->scheduler.every("games.sweep", 60, sweep);
  // And once as this process starts, whenever the last recurring sweep ran.
  services->scheduler.on("games.startup-sweep", sweep);
  services->scheduler.schedule("games.startup-sweep", epoch_seconds(), nlohmann::json::object(),
                               "games.startup-sweep");
  games::register_game_callables(services->callables, services->store, *engine, services->scheduler,
                                 epoch_seconds);
  // The local shared pointer ends with this function, so the registry must hold a share or the
  // engine and clock pointers captured above would dangle.
  registry.keep(runtime);
}

}  // namespace quorvel::domains
