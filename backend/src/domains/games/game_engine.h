// The live games' engine: creation and question generation, registration, the lobby and its
// entry fees, the status machine from the lobby to the podium, scoring, sudden death, payouts
// and refunds. Documents under orgs/{orgId}/addons/blindtest/games/{gameId}:
// - the game (readable by the organisation): status, times, the questions opened so far and
//   the answers revealed so far;
// - secret/answers (read by no client): every question with its answer, sudden-death spares
//   included;
// - fees/{uid} (read by no client): how many entries the member paid and how many were refunded,
//   which names each coin movement's idempotency key, so that joining, leaving, joining again
//   and every retry move each coin once;
// - players/{uid}, registrations/{uid}, questions/q{index} (blind test), responses/{q}_{uid}.
//
// Every step runs under the game's lock (one per game in this process) and is idempotent:
// advance() looks at the stored game and the clock and takes every step that is due, so that the
// precise in-process timer, the durable scheduler's back-up task and a restart all converge.
#pragma once

#include "common/status.h"
#include "domains/games/game_content.h"
#include "store/store.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quorvel::domains::games {

enum class GameType : std::uint8_t { kBlindTest, kLiveQuiz };

struct CreateGame {
  std::string org_id;
  std::string creator_uid;
  GameType type = GameType::kLiveQuiz;
  std::int64_t scheduled_at = 0;  // seconds
  std::string theme;              // music theme key, or quiz theme label (or key)
  int question_count = 5;
  bool auto_start = true;
  int min_players = 8;
  std::int64_t entry_fee = 20;
  std::string source;  // "autopilot" or empty
  // The weekly schedule the game is an occurrence of (game_autopilot.h): the game's id then comes
  // from the schedule and the time alone, so that each week has one game whoever creates it.
  std::string schedule_id;
};

// Stores a file and returns its download address (the audio extracts); empty when the
// deployment has no file storage, and the blind test then plays without sound.
using FileSaver = std::function<Result<std::string>(
    const std::string& name, const std::string& bytes, const std::string& content_type)>;
// Asks to be woken for the game at `due_ms` (the clock; see game_clock.h).
using WakeUp =
    std::function<void(const std::string& org_id, const std::string& game_id, std::int64_t due_ms)>;

inline constexpr int kSuddenDeathSpares = 3;
inline constexpr int kAudioSeconds = 12;

std::string game_path(const std::string& org_id, const std::string& game_id);
// "Quiz Sciences", "Blind Test Années 80": how notifications name a game.
std::string game_name(const store::Map& game);

class GameReminders;

class GameEngine {
 public:
  GameEngine(store::Store& store, std::shared_ptr<const GameContent> content, FileSaver save_file,
             std::function<std::int64_t()> now_ms);

  // Called with each next deadline (set before the first advance()).
  void set_wake_up(WakeUp wake_up) { wake_up_ = std::move(wake_up); }
  // Told when a game is scheduled and when its lobby opens (none in tools without a scheduler).
  void set_reminders(GameReminders* reminders) { reminders_ = reminders; }

  // Whether the content offers the theme (a key or its label) for this kind of game.
  [[nodiscard]] bool knows_theme(GameType type, const std::string& theme) const;
  // Creates the game in `generating` and returns its id. The same request again (a retry), or the
  // same occurrence of a weekly schedule, returns the same game.
  Result<std::string> create(const CreateGame& request);
  // Draws the questions, writes them, and schedules the game (`scheduled`); safe to run again.
  Status generate(const std::string& org_id, const std::string& game_id);

  Status register_member(const std::string& org_id, const std::string& game_id,
                         const std::string& uid);
  Status unregister_member(const std::string& org_id, const std::string& game_id,
                           const std::string& uid);
  Status open_lobby(const std::string& org_id, const std::string& game_id);
  // Pays the fee and enters the lobby; a player already in the game succeeds without paying.
  Status join(const std::string& org_id, const std::string& game_id, const std::string& uid);
  // Leaves the lobby with the fee refunded; nothing to do when not in it.
  Status leave(const std::string& org_id, const std::string& game_id, const std::string& uid);
  // An administrator's start, from the lobby with at least two players.
  Status start(const std::string& org_id, const std::string& game_id);

  // Takes every step due now; asks to be woken for the next.
  Status advance(const std::string& org_id, const std::string& game_id);

 private:
  struct Context;
  // The game's players and the responses to one question: what the reveal marks, and what says
  // whether everyone has answered.
  struct QuestionAnswers {
    std::vector<store::Document> players;
    std::vector<store::Document> responses;
  };
  std::shared_ptr<std::mutex> lock_of(const std::string& org_id, const std::string& game_id);
  Status advance_locked(const std::string& org_id, const std::string& game_id);
  Result<QuestionAnswers> answers_to(const std::string& game_path_text, int q);
  // Whether every player still in the game has answered: the grace then waits for nothing.
  static bool everyone_answered(const QuestionAnswers& read);
  Status take_step(Context& game, int step, int question);

  Status open_lobby_step(Context& game);
  Status start_step(Context& game);
  Status cancel_step(Context& game, const std::string& reason);
  Status open_question(Context& game, int q);
  Status reveal_question(Context& game, int q, bool sudden_death);
  Status decide(Context& game);
  Status open_tiebreak(Context& game);
  Status finish(Context& game);
  Status refund_everyone(Context& game);

  store::Store& store_;
  std::shared_ptr<const GameContent> content_;
  FileSaver save_file_;
  std::function<std::int64_t()> now_ms_;
  WakeUp wake_up_;
  GameReminders* reminders_ = nullptr;
  std::mutex locks_mutex_;
  std::map<std::string, std::shared_ptr<std::mutex>> locks_;
};

}  // namespace quorvel::domains::games
