/*
 * Runs a game from creation to payout as a status machine kept in the store. create() writes the
 * document, generate() draws the questions, and advance_locked() then rereads the document, asks
 * next_step() what is due and takes steps until one lies in the future, for which it requests a
 * wake-up. Calls that move the status hold the game's mutex, and the step methods count on that.
 * Coins move before the documents that record them, under keys that a repeat builds again, so a
 * call that stopped halfway can be run once more.
 */
#include "domains/games/game_engine.h"

#include "domains/games/game_reminders.h"
#include "domains/games/game_scoring.h"
#include "domains/games/game_timeline.h"
#include "domains/games/prizes.h"
#include "domains/games/track_audio.h"
#include "domains/notifications/notify.h"
#include "domains/rewards/coins.h"
#include "store/map_fields.h"
#include "store/path.h"
#include "store/run_transaction.h"
#include "store/write.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <future>
#include <set>

namespace quorvel::domains::games {

namespace {

using store::Map;
using store::Value;
namespace rewards = functions::rewards;

constexpr std::size_t kRecentQuestionsKept = 400;
constexpr std::int64_t kDefaultIntroSeconds = 5;

Status fail(Code code, std::string message) { return Status{code, std::move(message)}; }

Result<store::ResourcePath> at(const std::string& text) { return store::parse_path(text); }

std::string text(const Map* data, const char* name) {
  return store::text_of(data, name).value_or("");
}
// The fallback stands in when there is no whole number to read; thus a fee record without fields
// counts as 0 paid and 0 refunded.
std::int64_t number(const Map* data, const char* name, std::int64_t fallback = 0) {
  return store::whole_number_of(data, name).value_or(fallback);
}
// Points into the parent map, so the result is valid only while that map lives. A field that is
// absent or not a map gives null.
const Map* map_field(const Map* data, const char* name) {
  const auto* value = store::field_of(data, name);
  return value != nullptr && value->is_map() ? &value->as_map() : nullptr;
}

Value millis_time(std::int64_t ms) { return store::Timestamp::from_micros(ms * 1000); }

store::Write delete_write(store::ResourcePath path) {
  store::Write write;
  write.op = store::Write::Op::kDelete;
  write.path = std::move(path);
  return write;
}

// Commits the writes as one: the game's own document, last by the callers' order, never shows
// a step whose other writes are missing.
Status commit_all(store::Store& store, std::vector<store::Write> writes) {
  return store.commit_and_wait({.writes = std::move(writes)}).status();
}

struct Member {
  std::string name;
  Value photo;  // text or null
};

// Fails with not-found when the member has no profile in this organisation, which keeps outsiders
// from registering or joining. An empty name becomes "Anonyme" and an empty photo null, so the
// documents copied from it have both fields.
Result<Member> member_of(store::Store& store, const std::string& org_id, const std::string& uid) {
  ASSIGN_OR_RETURN(const auto profile, store.get("orgs/" + org_id + "/users/" + uid));
  if (!profile.exists) return fail(Code::kNotFound, "Profil introuvable.");
  const auto name = store::text_of(profile.data.get(), "displayName");
  const auto photo = store::text_of(profile.data.get(), "photoURL");
  return Member{name && !name->empty() ? *name : "Anonyme",
                photo && !photo->empty() ? Value(*photo) : Value(nullptr)};
}

// Fills the 16 digits from the right, four bits at a time, and keeps the leading zeros: 0x2f gives
// fourteen zeros, then "2f". Game ids built from it thus have one length.
std::string hex(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (auto digit = text.rbegin(); digit != text.rend(); ++digit, value >>= 4U) {
    *digit = kDigits[value & 0xFU];
  }
  return text;
}

}  // namespace

// Quizzes live under the "blindtest" addon too; gameType, not the path, tells the two kinds apart.
std::string game_path(const std::string& org_id, const std::string& game_id) {
  return "orgs/" + org_id + "/addons/blindtest/games/" + game_id;
}

std::string game_name(const Map& game) {
  const bool quiz = text(&game, "gameType") == "livequiz";
  return std::string(quiz ? "Quiz" : "Blind Test") + " " + text(&game, "themeLabel");
}

// What a step knows of its game: the document as read just before, and one reading of the clock.
// `data` does not follow the step's own writes, so code after a commit still sees the old values;
// advance_locked() builds a new Context for each step it takes.
struct GameEngine::Context {
  std::string org_id;
  std::string game_id;
  std::string path;
  std::shared_ptr<const Map> data;
  std::int64_t now_ms = 0;
  // The answers to the question being revealed, when deciding to reveal it already read them.
  std::optional<QuestionAnswers> answers;

  [[nodiscard]] bool quiz() const { return text(data.get(), "gameType") == "livequiz"; }
  // The amount charged on joining, given back on leaving or cancelling, and used for the podium.
  // All read it from the game's document, so changing entryFee after someone has paid would make
  // the refund differ from the charge.
  [[nodiscard]] std::int64_t fee() const {
    return number(data.get(), "entryFee", kDefaultEntryFee);
  }
  // This text, like the two sources below, is also the start of the coin movements' idempotency
  // keys. Changing it while games are running would give a repeated call a new key, hence a second
  // movement.
  [[nodiscard]] std::string entry_source() const {
    return quiz() ? "quiz_entry" : "blindtest_entry";
  }
  [[nodiscard]] std::string win_source() const { return quiz() ? "quiz_win" : "blindtest_win"; }
  [[nodiscard]] std::string refund_source() const {
    return quiz() ? "quiz_refund" : "blindtest_refund";
  }
  [[nodiscard]] std::string label() const { return quiz() ? "Quiz" : "Blind Test"; }
  [[nodiscard]] std::string name() const { return game_name(*data); }
  // Before the start there is no timeline, and a default one is returned; only steps that follow
  // start_step() can rely on its times.
  [[nodiscard]] Timeline timeline() const { return timeline_of(*data).value_or(Timeline{}); }
  // A quiz keeps its settings in quizConfig, a blind test in config. Seconds become milliseconds:
  // 10, also the value when none is stored, gives 10,000.
  [[nodiscard]] std::int64_t duration_ms() const {
    const auto* config = map_field(data.get(), quiz() ? "quizConfig" : "config");
    return number(config, "questionDurationSec", 10) * 1000;
  }
  [[nodiscard]] int question_count() const {
    const auto* config = map_field(data.get(), quiz() ? "quizConfig" : "config");
    return static_cast<int>(number(config, "questionCount", 5));
  }
  Result<store::ResourcePath> child(const std::string& rest) const { return at(path + "/" + rest); }
};

GameEngine::GameEngine(store::Store& store, std::shared_ptr<const GameContent> content,
                       FileSaver save_file, std::function<std::int64_t()> now_ms)
    : store_(store),
      content_(std::move(content)),
      save_file_(std::move(save_file)),
      now_ms_(std::move(now_ms)) {}

// One mutex per game, made on first use. locks_mutex_ is held just for the lookup, so a game busy
// with a long step does not hold up the others. Callers keep the shared pointer in a local
// declared before their guard, so the mutex outlives the lock on it.
std::shared_ptr<std::mutex> GameEngine::lock_of(const std::string& org_id,
                                                const std::string& game_id) {
  const std::lock_guard guard(locks_mutex_);
  auto& lock = locks_[org_id + "/" + game_id];
  if (!lock) lock = std::make_shared<std::mutex>();
  return lock;
}

// ---- creation and generation ----

bool GameEngine::knows_theme(GameType type, const std::string& theme) const {
  const auto themes =
      type == GameType::kLiveQuiz ? content_->quiz_themes() : content_->music_themes();
  return std::any_of(themes.begin(), themes.end(), [&](const ThemeLabel& known) {
    return known.key == theme || known.label == theme;
  });
}

// Accepts a theme's key or its label and refuses an unknown one before anything is written. The
// document starts as "generating", with no questions; generate() fills them in and makes it
// "scheduled".
Result<std::string> GameEngine::create(const CreateGame& request) {
  const bool quiz = request.type == GameType::kLiveQuiz;
  std::string theme_label;
  for (const auto& theme : quiz ? content_->quiz_themes() : content_->music_themes()) {
    if (theme.key == request.theme || theme.label == request.theme) theme_label = theme.label;
  }
  if (theme_label.empty()) return fail(Code::kInvalidArgument, "Thème inconnu.");
  // The same request from the same member gives the same game, so that a retried call does not
  // schedule it twice; a weekly schedule's occurrence is named by the schedule and its time.
  const std::string id =
      request.schedule_id.empty()
          ? "g" + hex(stable_hash(request.org_id + "\n" + request.creator_uid + "\n" +
                                  (quiz ? "quiz" : "blindtest") + "\n" + request.theme + "\n" +
                                  std::to_string(request.scheduled_at) + "\n" +
                                  std::to_string(request.question_count)))
          : "g" + hex(stable_hash(request.org_id + "\nweekly\n" + request.schedule_id + "\n" +
                                  std::to_string(request.scheduled_at)));
  ASSIGN_OR_RETURN(const auto path, at(game_path(request.org_id, id)));
  const Map config = {{"theme", quiz ? theme_label : request.theme},
                      {"questionCount", request.question_count},
                      {"questionDurationSec", 10},
                      {"tiebreakerIntroDurationSec", kDefaultIntroSeconds}};
  Map game = {{"gameType", quiz ? "livequiz" : "blindtest"},
              {"status", "generating"},
              {"scheduledAt", store::time_value(request.scheduled_at)},
              {"config", config},
              {"themeLabel", theme_label},
              {"autoStartEnabled", request.auto_start},
              {"minPlayersForAutoStart", request.min_players},
              {"registrationCount", 0},
              {"playerCount", 0},
              {"entryFee", request.entry_fee},
              {"currentQuestionIndex", 0},
              {"generationProgress", 0},
              {"generationStatus", "generating"},
              {"createdBy", request.creator_uid},
              {"createdAt", store::server_timestamp()},
              {"updatedAt", store::server_timestamp()}};
  // Context reads a quiz's duration and question count from quizConfig, so both must be there.
  // quizQuestions starts empty and grows by one as each question opens, which keeps the coming
  // ones out of the public document.
  if (quiz) {
    game["quizConfig"] = Map{{"theme", theme_label},
                             {"questionCount", request.question_count},
                             {"questionDurationSec", 10},
                             {"entryFee", request.entry_fee}};
    game["quizTitle"] = "Spécial " + theme_label;
    game["quizQuestions"] = store::Array{};
    game["revealedAnswers"] = Map{};
  }
  if (!request.source.empty()) game["source"] = request.source;
  if (!request.schedule_id.empty()) game["scheduleId"] = request.schedule_id;
  // A create, not a set: when the game exists, the store answers already-exists and the stored
  // document, perhaps well past "generating", stays as it is. That answer counts as success here
  // and the same id is returned.
  auto created = store_.commit_and_wait({.writes = {store::create_write(path, std::move(game))}});
  if (!created.ok() && created.status().code() != Code::kAlreadyExists) return created.status();
  return id;
}

// Chooses the questions, splits them into what players may see and the secret answers, and commits
// both with the new status. The mutex is held throughout, so two runs for the same game follow one
// another and the second finds the status changed.
Status GameEngine::generate(const std::string& org_id, const std::string& game_id) {
  const auto lock = lock_of(org_id, game_id);
  const std::lock_guard guard(*lock);
  ASSIGN_OR_RETURN(const auto document, store_.get(game_path(org_id, game_id)));
  // Only a game still "generating" is worked on. A repeated task, or one whose game is gone, ends
  // as a success without drawing new questions.
  if (!document.exists || text(document.data.get(), "status") != "generating") return Status::Ok();
  Context game{org_id, game_id, document.path, document.data, now_ms_()};
  const int count = game.question_count();
  // The spares for sudden death are drawn along with the others and sit behind them: with 10
  // questions, items 0 to 9 are the game and item 10 serves the first tie-break round.
  const int total = count + kSuddenDeathSpares;
  // The seed comes from the game's id, so a run repeated after a failure picks the same items as
  // long as the history has not changed in between.
  const auto seed = stable_hash(game_id);
  const std::string history =
      "orgs/" + org_id + "/addons/blindtest/history/" + (game.quiz() ? "quiz" : "blindtest");
  // Quizzes and blind tests have separate histories, one per organisation, listing the item ids
  // used by earlier games.
  ASSIGN_OR_RETURN(const auto used_document, store_.get(history));
  auto recent = store::texts_of(used_document.data.get(), "ids");
  const std::set<std::string> avoid(recent.begin(), recent.end());
  const auto theme = text(map_field(game.data.get(), "config"), "theme");
  ASSIGN_OR_RETURN(const auto game_at, at(game.path));
  std::vector<store::Write> writes;
  // Items with their answers, in playing order. An item's position in this array is the question
  // index used by the later steps.
  store::Array secret;
  std::vector<std::string> ids;
  if (game.quiz()) {
    ASSIGN_OR_RETURN(const auto items, content_->quiz(theme, total, seed, avoid));
    for (const auto& item : items) {
      ids.push_back(item.id);
      secret.emplace_back(
          Map{{"id", item.id},
              {"prompt", item.prompt},
              {"choices", store::text_array({item.choices.begin(), item.choices.end()})},
              {"correctIndex", item.correct_index},
              {"explanation", item.explanation}});
    }
  } else {
    ASSIGN_OR_RETURN(const auto tracks, content_->tracks(theme, total, seed, avoid));
    int done = 0;
    for (const auto& track : tracks) {
      ids.push_back(track.id);
      std::string audio_url;
      // Without a saver the track is still stored, with an empty audio address. A failed save ends
      // the run before the final commit, and the game stays "generating".
      if (save_file_) {
        // An opaque name: nothing in the address tells the title.
        auto saved = save_file_("games/audio/" + store::generate_id() + ".wav",
                                content_->audio(track, kAudioSeconds), "audio/wav");
        if (!saved.ok()) return saved.status();
        audio_url = *saved;
      }
      // Taken before the append, so it equals the item's place in `secret`; document "q3" and
      // secret item 3 must be the same track.
      const int index = static_cast<int>(secret.size());
      secret.emplace_back(Map{{"id", track.id},
                              {"title", track.title},
                              {"artist", track.artist},
                              {"correctIndex", track.correct_index},
                              {"artworkUrl", track.artwork_url}});
      ASSIGN_OR_RETURN(const auto question_at, game.child("questions/q" + std::to_string(index)));
      // Players receive the four titles and the audio, but not which title is right. The title,
      // artist and artwork are added by reveal_question().
      writes.push_back(store::set_write(
          question_at,
          {{"index", index},
           {"audioUrl", audio_url},
           {"options", store::text_array({track.options.begin(), track.options.end()})},
           {"revealed", false}}));
      // Progress for the display, written on its own every fifth track and stopping at 90: with 13
      // tracks, 5 done gives 450 / 13 = 34. The result is dropped, since a missed update changes
      // nothing in the game; the final commit sets 100.
      if (++done % 5 == 0) {
        (void)store_.commit_and_wait(
            {.writes = {
                 store::update_write(game_at, {{{"generationStatus"}, "searching_tracks"},
                                               {{"generationProgress"}, (90 * done) / total}})}});
      }
    }
  }
  ASSIGN_OR_RETURN(const auto secret_at, game.child("secret/answers"));
  writes.push_back(
      store::set_write(secret_at, {{"items", std::move(secret)}, {"questionCount", count}}));
  recent.insert(recent.end(), ids.begin(), ids.end());
  // New ids are added at the end, so the oldest leave from the front: 395 kept and 13 new make
  // 408, and the first 8 go.
  if (recent.size() > kRecentQuestionsKept) {
    recent.erase(recent.begin(), recent.end() - static_cast<std::ptrdiff_t>(kRecentQuestionsKept));
  }
  ASSIGN_OR_RETURN(const auto history_at, at(history));
  writes.push_back(store::set_write(history_at, {{"ids", store::text_array(recent)}}));
  // The status changes in the same commit as the questions, the answers and the history. A failure
  // before that leaves the game "generating", and the history does not count questions that were
  // never used.
  writes.push_back(store::update_write(game_at, {{{"status"}, "scheduled"},
                                                 {{"generationStatus"}, "finalizing"},
                                                 {{"generationProgress"}, 100},
                                                 {{"updatedAt"}, store::server_timestamp()}}));
  RETURN_IF_ERROR(commit_all(store_, std::move(writes)));
  // Told after the commit, so no reminder is set for a game whose generation failed. `game.data`
  // is the earlier snapshot, but scheduledAt is not touched by this method.
  if (reminders_ != nullptr) {
    if (const auto scheduled_at = store::seconds_of(game.data.get(), "scheduledAt")) {
      reminders_->game_scheduled(org_id, game_id, *scheduled_at);
    }
  }

  // Everyone in the organisation hears of it.
  ASSIGN_OR_RETURN(const auto users_at, at("orgs/" + org_id + "/users"));
  ASSIGN_OR_RETURN(const auto members, store_.query(store::Query{.collection = users_at}));
  for (const auto& member : members) {
    if (store::is_false(member.data.get(), "isActive")) continue;
    auto told = notifications::notify(store_, {.org_id = org_id,
                                               .uid = std::string(member.id()),
                                               .type = "blindtest_scheduled",
                                               .key = game_id,
                                               .data = {{"gameId", game_id}},
                                               .values = {{"name", game.name()}}});
    if (!told.ok()) return told.status();
  }
  // advance_locked() and not advance(): the game's mutex is already held, and a std::mutex must
  // not be locked twice by one thread. This call takes a step already due or asks for the first
  // wake-up.
  return advance_locked(org_id, game_id);
}

// ---- registration and the lobby ----

Status GameEngine::register_member(const std::string& org_id, const std::string& game_id,
                                   const std::string& uid) {
  // The profile is read outside the transaction, since the function given to it may run more than
  // once and needs nothing from the profile but the name and photo.
  ASSIGN_OR_RETURN(const auto member, member_of(store_, org_id, uid));
  ASSIGN_OR_RETURN(const auto game_at, at(game_path(org_id, game_id)));
  ASSIGN_OR_RETURN(const auto entry_at, at(game_at.text + "/registrations/" + uid));
  // The entry and the counter change in one transaction, so that two members registering together
  // are both counted. The game's mutex is not taken here; the transaction alone settles conflicts.
  return store::run_transaction<bool>(
             store_,
             [&](store::TransactionRound& round) -> Result<bool> {
               ASSIGN_OR_RETURN(const auto game, round.get(game_at.text));
               if (!game.exists) return fail(Code::kNotFound, "Partie introuvable.");
               const auto status = text(game.data.get(), "status");
               // Registration opens once the questions exist and stays open through the lobby. It
               // costs nothing and does not make the member a player; join() does that.
               if (status != "scheduled" && status != "lobby") {
                 return fail(Code::kFailedPrecondition, "Les inscriptions sont closes.");
               }
               ASSIGN_OR_RETURN(const auto entry, round.get(entry_at.text));
               // Already registered: nothing is written, the counter stays, and the call succeeds.
               // The true or false is dropped by status() below.
               if (entry.exists) return false;
               round.write(
                   store::set_write(entry_at, {{"odName", member.name},
                                               {"odPhotoURL", member.photo},
                                               {"registeredAt", store::server_timestamp()}}));
               round.write(store::update_write(
                   game_at,
                   {{{"registrationCount"}, number(game.data.get(), "registrationCount") + 1}}));
               return true;
             })
      .status();
}

Status GameEngine::unregister_member(const std::string& org_id, const std::string& game_id,
                                     const std::string& uid) {
  ASSIGN_OR_RETURN(const auto game_at, at(game_path(org_id, game_id)));
  ASSIGN_OR_RETURN(const auto entry_at, at(game_at.text + "/registrations/" + uid));
  // As for registering, the entry and the counter change together. The entry is read inside the
  // transaction, so two calls at once cannot both subtract one.
  return store::run_transaction<bool>(
             store_,
             [&](store::TransactionRound& round) -> Result<bool> {
               ASSIGN_OR_RETURN(const auto game, round.get(game_at.text));
               if (!game.exists) return fail(Code::kNotFound, "Partie introuvable.");
               ASSIGN_OR_RETURN(const auto entry, round.get(entry_at.text));
               // Not registered, or already withdrawn: a success without writes.
               if (!entry.exists) return false;
               round.write(delete_write(entry_at));
               // Never below 0, even if the stored counter is lower than the number of entries.
               round.write(store::update_write(
                   game_at, {{{"registrationCount"},
                              std::max<std::int64_t>(
                                  0, number(game.data.get(), "registrationCount") - 1)}}));
               return true;
             })
      .status();
}

Status GameEngine::open_lobby(const std::string& org_id, const std::string& game_id) {
  const auto lock = lock_of(org_id, game_id);
  const std::lock_guard guard(*lock);
  ASSIGN_OR_RETURN(const auto document, store_.get(game_path(org_id, game_id)));
  if (!document.exists) return fail(Code::kNotFound, "Partie introuvable.");
  const auto status = text(document.data.get(), "status");
  // A second press finds the lobby open and succeeds, without sending the notices again.
  if (status == "lobby") return Status::Ok();
  if (status != "scheduled")
    return fail(Code::kFailedPrecondition, "Le lobby ne peut plus s'ouvrir.");
  Context game{org_id, game_id, document.path, document.data, now_ms_()};
  // Opens ahead of time, through the same step that the clock takes; advance_locked() then works
  // out the next deadline from the new status.
  RETURN_IF_ERROR(open_lobby_step(game));
  return advance_locked(org_id, game_id);
}

Status GameEngine::join(const std::string& org_id, const std::string& game_id,
                        const std::string& uid) {
  {
    // The lock lives in this block only, because advance() below takes the same mutex and would
    // otherwise block on it.
    const auto lock = lock_of(org_id, game_id);
    const std::lock_guard guard(*lock);
    ASSIGN_OR_RETURN(const auto document, store_.get(game_path(org_id, game_id)));
    if (!document.exists) return fail(Code::kNotFound, "Partie introuvable.");
    Context game{org_id, game_id, document.path, document.data, now_ms_()};
    ASSIGN_OR_RETURN(const auto player_at, game.child("players/" + uid));
    ASSIGN_OR_RETURN(const auto player, store_.get(player_at.text));
    // Checked before the status, so someone who already plays gets a success even after the game
    // has started.
    if (player.exists) return Status::Ok();  // a retry, or coming back to the lobby
    const auto status = text(document.data.get(), "status");
    if (status == "scheduled" || status == "generating" || status == "draft") {
      return fail(Code::kFailedPrecondition, "Le lobby n'est pas encore ouvert.");
    }
    if (status != "lobby") return fail(Code::kFailedPrecondition, "La partie a déjà commencé.");
    ASSIGN_OR_RETURN(const auto member, member_of(store_, org_id, uid));
    ASSIGN_OR_RETURN(const auto fees_at, game.child("fees/" + uid));
    ASSIGN_OR_RETURN(const auto fees, store_.get(fees_at.text));
    const auto paid = number(fees.data.get(), "paid");
    const auto refunded = number(fees.data.get(), "refunded");
    // `paid` and `refunded` are entry numbers, not amounts. A first join finds 0 and 0 and makes
    // entry 1; leaving stores 1 and 1; coming back makes entry 2, with a key of its own, so it is
    // charged again. A paid entry not yet refunded keeps its number and is not charged.
    const auto entry = paid > refunded ? paid : paid + 1;
    if (paid == refunded) {
      const auto fee = game.fee();
      if (fee > 0) {
        // The coins move before the player document exists. If the transaction below then fails,
        // `paid` is still unchanged, and the next attempt builds the same entry number and the
        // same key.
        auto receipt = rewards::move_coins(
            store_, {.org_id = org_id,
                     .uid = uid,
                     .type = rewards::LedgerType::kSpend,
                     .amount = fee,
                     .source = game.entry_source(),
                     .description = "Mise " + game.label(),
                     .idempotency_key = game.entry_source() + "_" + game_id + "_" + uid + "_" +
                                        std::to_string(entry)});
        if (!receipt.ok()) {
          // This code is taken to mean too low a balance, and the member is told the price; other
          // errors go back as they are.
          if (receipt.status().code() == Code::kFailedPrecondition) {
            return fail(Code::kFailedPrecondition,
                        "Solde insuffisant : la mise est de " + std::to_string(fee) + " ɱ.");
          }
          return receipt.status();
        }
      }
    }
    ASSIGN_OR_RETURN(const auto game_at, at(game.path));
    // The fee record, the player and the counter appear together. The game is read again inside
    // the transaction, as registrations change the same document without taking the mutex.
    auto committed =
        store::run_transaction<bool>(store_, [&](store::TransactionRound& round) -> Result<bool> {
          ASSIGN_OR_RETURN(const auto current, round.get(game_at.text));
          round.write(store::set_write(fees_at, {{"paid", entry}, {"refunded", refunded}}));
          // The provisional rank is the order of arrival: the third to join gets 3. scoredThrough
          // starts at -1, so that question 0 counts as not yet scored.
          round.write(
              store::set_write(player_at, {{"displayName", member.name},
                                           {"photoURL", member.photo},
                                           {"score", 0},
                                           {"rank", number(current.data.get(), "playerCount") + 1},
                                           {"fastestCorrect", 0},
                                           {"correctAnswers", 0},
                                           {"correctTimeMs", 0},
                                           {"scoredThrough", -1},
                                           {"hasLeftGame", false},
                                           {"joinedAt", store::server_timestamp()}}));
          round.write(store::update_write(
              game_at, {{{"playerCount"}, number(current.data.get(), "playerCount") + 1}}));
          return true;
        });
    if (!committed.ok()) return committed.status();
  }
  // Enough players may start the game now.
  return advance(org_id, game_id);
}

// Gives the entry fee back, then removes the player. Someone who is not a player gets a success,
// so a repeated call neither fails nor refunds.
Status GameEngine::leave(const std::string& org_id, const std::string& game_id,
                         const std::string& uid) {
  const auto lock = lock_of(org_id, game_id);
  const std::lock_guard guard(*lock);
  ASSIGN_OR_RETURN(const auto document, store_.get(game_path(org_id, game_id)));
  if (!document.exists) return fail(Code::kNotFound, "Partie introuvable.");
  Context game{org_id, game_id, document.path, document.data, now_ms_()};
  ASSIGN_OR_RETURN(const auto player_at, game.child("players/" + uid));
  ASSIGN_OR_RETURN(const auto player, store_.get(player_at.text));
  if (!player.exists) return Status::Ok();
  // After the lobby the fee is part of the game and leaving through this call is refused; only a
  // cancellation still refunds it.
  if (text(document.data.get(), "status") != "lobby") {
    return fail(Code::kFailedPrecondition, "La partie a commencé : la mise n'est plus remboursée.");
  }
  ASSIGN_OR_RETURN(const auto fees_at, game.child("fees/" + uid));
  ASSIGN_OR_RETURN(const auto fees, store_.get(fees_at.text));
  const auto paid = number(fees.data.get(), "paid");
  // The refund's key carries the entry number, so each entry has a refund of its own. If the
  // transaction below fails, the player is still there, and a new attempt repeats the same key.
  if (paid > number(fees.data.get(), "refunded") && game.fee() > 0) {
    auto receipt =
        rewards::move_coins(store_, {.org_id = org_id,
                                     .uid = uid,
                                     .type = rewards::LedgerType::kEarn,
                                     .amount = game.fee(),
                                     .source = game.refund_source(),
                                     .description = "Remboursement " + game.label(),
                                     .idempotency_key = game.refund_source() + "_" + game_id + "_" +
                                                        uid + "_" + std::to_string(paid)});
    if (!receipt.ok()) return receipt.status();
  }
  ASSIGN_OR_RETURN(const auto game_at, at(game.path));
  return store::run_transaction<bool>(
             store_,
             [&](store::TransactionRound& round) -> Result<bool> {
               ASSIGN_OR_RETURN(const auto current, round.get(game_at.text));
               // Setting `refunded` equal to `paid` closes the entry: the next join takes a new
               // number, and refund_everyone() passes over it.
               round.write(store::set_write(fees_at, {{"paid", paid}, {"refunded", paid}}));
               round.write(delete_write(player_at));
               round.write(store::update_write(
                   game_at,
                   {{{"playerCount"},
                     std::max<std::int64_t>(0, number(current.data.get(), "playerCount") - 1)}}));
               return true;
             })
      .status();
}

// Starts the game by hand from the lobby. A game already counting down or playing a question gives
// a success, so a repeated press is harmless; any other status is refused.
Status GameEngine::start(const std::string& org_id, const std::string& game_id) {
  const auto lock = lock_of(org_id, game_id);
  const std::lock_guard guard(*lock);
  ASSIGN_OR_RETURN(const auto document, store_.get(game_path(org_id, game_id)));
  if (!document.exists) return fail(Code::kNotFound, "Partie introuvable.");
  const auto status = text(document.data.get(), "status");
  if (status != "lobby") {
    return status == "countdown" || status == "playing"
               ? Status::Ok()
               : fail(Code::kFailedPrecondition, "La partie n'est pas dans le lobby.");
  }
  // Two is the floor for a start by hand, whatever minPlayersForAutoStart says.
  if (number(document.data.get(), "playerCount") < 2) {
    return fail(Code::kFailedPrecondition, "Il faut au moins 2 joueurs pour lancer la partie.");
  }
  Context game{org_id, game_id, document.path, document.data, now_ms_()};
  RETURN_IF_ERROR(start_step(game));
  return advance_locked(org_id, game_id);
}

// ---- the status machine ----

Status GameEngine::advance(const std::string& org_id, const std::string& game_id) {
  const auto lock = lock_of(org_id, game_id);
  const std::lock_guard guard(*lock);
  return advance_locked(org_id, game_id);
}

// Takes the steps that are due, one after the other, and rereads the document before each, because
// every step changes what comes next. It ends when nothing is left to do or when the next deadline
// is ahead. The caller must hold the game's mutex.
Status GameEngine::advance_locked(const std::string& org_id, const std::string& game_id) {
  // Each step changes the status or the question, so a game catches up in a bounded number.
  for (int steps = 0; steps < 500; ++steps) {
    ASSIGN_OR_RETURN(const auto document, store_.get(game_path(org_id, game_id)));
    if (!document.exists) return Status::Ok();
    const auto next = next_step(*document.data);
    if (next.step == Step::kNone) return Status::Ok();
    const auto now = now_ms_();
    const auto timeline = timeline_of(*document.data);
    std::optional<QuestionAnswers> read;
    // For an ordinary question, `closes` is its end and due_ms the later time of the reveal; for
    // the other steps both are the same.
    if (next.due_ms > now) {
      // A question every player has answered is revealed when it closes: the grace only waits
      // for answers still on their way, and none can come.
      const bool may_reveal_early = next.step == Step::kReveal && timeline.has_value();
      const auto closes = may_reveal_early ? timeline->end_of(next.question) : next.due_ms;
      // Answers are read only once the question has closed. Say it closes at 20,000 and the reveal
      // is due at 21,000: a call at 19,000 asks to be woken at 20,000; then either all have
      // answered and the reveal goes ahead, or a wake-up is asked for 21,000.
      if (may_reveal_early && now >= closes) {
        ASSIGN_OR_RETURN(read, answers_to(document.path, next.question));
      }
      if (!read.has_value() || !everyone_answered(*read)) {
        if (wake_up_) wake_up_(org_id, game_id, now < closes ? closes : next.due_ms);
        return Status::Ok();
      }
    }
    // The answers read for that decision go along, so that reveal_question() does not query them a
    // second time.
    Context game{org_id, game_id, document.path, document.data, now, std::move(read)};
    const bool in_play = timeline.has_value();
    // Applies once the game has a timeline, so a late lobby is not concerned. Beyond kMaxCatchUpMs
    // the remaining questions would have passed without players seeing them, so the fees are
    // returned instead of playing on.
    if (in_play && now - next.due_ms > kMaxCatchUpMs) {
      spdlog::warn("game {}/{} is {} ms behind its timeline: ended with refunds", org_id, game_id,
                   now - next.due_ms);
      return cancel_step(game, "interrupted");
    }
    RETURN_IF_ERROR(take_step(game, static_cast<int>(next.step), next.question));
  }
  // Reached after 500 steps in one call, which means that the steps no longer bring the game
  // forward; an error ends what would otherwise be an endless loop.
  return fail(Code::kInternal, "La partie n'avance plus.");
}

// `step` holds a Step value as a whole number. `question` matters to the ordinary opening and
// reveal only; the tie-break's question is read from the game, where open_tiebreak() stored it.
Status GameEngine::take_step(Context& game, int step, int question) {
  switch (static_cast<Step>(step)) {
    case Step::kOpenLobby:
      return open_lobby_step(game);
    case Step::kStart:
      return start_step(game);
    case Step::kCancelNotEnoughPlayers:
      return cancel_step(game, "not_enough_players");
    case Step::kCancelNotStarted:
      return cancel_step(game, "not_started");
    case Step::kOpenQuestion:
      return open_question(game, question);
    case Step::kReveal:
      return reveal_question(game, question, false);
    case Step::kDecide:
      return decide(game);
    case Step::kOpenTiebreak:
      return open_tiebreak(game);
    case Step::kRevealTiebreak:
      return reveal_question(
          game, static_cast<int>(number(game.data.get(), "tiebreakerQuestionIndex")), true);
    case Step::kNone:
      break;
  }
  return Status::Ok();
}

// Commits the status first, so a member who follows the notice finds the lobby open. The notices
// go to registered members, whereas generate() addressed the organisation.
Status GameEngine::open_lobby_step(Context& game) {
  ASSIGN_OR_RETURN(const auto game_at, at(game.path));
  auto done = store_.commit_and_wait(
      {.writes = {store::update_write(game_at, {{{"status"}, "lobby"},
                                                {{"lobbyOpenedAt"}, store::server_timestamp()},
                                                {{"updatedAt"}, store::server_timestamp()}})}});
  if (!done.ok()) return done.status();
  if (reminders_ != nullptr) reminders_->lobby_opened(game.org_id, game.game_id);
  ASSIGN_OR_RETURN(const auto registrations_at, game.child("registrations"));
  ASSIGN_OR_RETURN(const auto registered,
                   store_.query(store::Query{.collection = registrations_at}));
  for (const auto& entry : registered) {
    auto told = notifications::notify(store_, {.org_id = game.org_id,
                                               .uid = std::string(entry.id()),
                                               .type = "blindtest_lobby_open",
                                               .key = game.game_id,
                                               .data = {{"gameId", game.game_id}},
                                               .values = {{"name", game.name()}}});
    if (!told.ok()) return told.status();
  }
  return Status::Ok();
}

Status GameEngine::start_step(Context& game) {
  // Fixes the times of all ordinary questions at once, the first opening when the countdown ends.
  // Later steps compute their times from this record, so a late wake-up delays one step without
  // pushing back those after it.
  const Timeline timeline{game.now_ms + kCountdownMs, game.duration_ms(), game.question_count()};
  ASSIGN_OR_RETURN(const auto game_at, at(game.path));
  auto done = store_.commit_and_wait(
      {.writes = {store::update_write(game_at, {{{"status"}, "countdown"},
                                                {{"timeline"}, timeline_value(timeline)},
                                                {{"countdownStartedAt"}, millis_time(game.now_ms)},
                                                {{"currentQuestionIndex"}, 0},
                                                {{"updatedAt"}, store::server_timestamp()}})}});
  if (!done.ok()) return done.status();
  ASSIGN_OR_RETURN(const auto players_at, game.child("players"));
  ASSIGN_OR_RETURN(const auto players, store_.query(store::Query{.collection = players_at}));
  for (const auto& player : players) {
    auto told = notifications::notify(store_, {.org_id = game.org_id,
                                               .uid = std::string(player.id()),
                                               .type = "blindtest_game_starting",
                                               .key = game.game_id,
                                               .data = {{"gameId", game.game_id}},
                                               .values = {{"name", game.name()}}});
    if (!told.ok()) return told.status();
  }
  return Status::Ok();
}

// Goes by the fee records and not by the players, so the coins follow what was actually paid.
// Entries already refunded, by leave() or an earlier run, are skipped.
Status GameEngine::refund_everyone(Context& game) {
  ASSIGN_OR_RETURN(const auto fees_at, game.child("fees"));
  ASSIGN_OR_RETURN(const auto fees, store_.query(store::Query{.collection = fees_at}));
  for (const auto& entry : fees) {
    const auto paid = number(entry.data.get(), "paid");
    if (paid <= number(entry.data.get(), "refunded")) continue;
    const std::string uid(entry.id());
    if (game.fee() > 0) {
      // The same key as in leave() for the same entry, so both ways out refer to one refund.
      auto receipt = rewards::move_coins(
          store_, {.org_id = game.org_id,
                   .uid = uid,
                   .type = rewards::LedgerType::kEarn,
                   .amount = game.fee(),
                   .source = game.refund_source(),
                   .description = "Remboursement " + game.label(),
                   .idempotency_key = game.refund_source() + "_" + game.game_id + "_" + uid + "_" +
                                      std::to_string(paid)});
      if (!receipt.ok()) return receipt.status();
    }
    ASSIGN_OR_RETURN(const auto entry_at, at(entry.path));
    // Marked right after its own refund: if the fifth member fails, the first four are not visited
    // again, and the fifth is tried with the same key.
    auto marked =
        store_.commit_and_wait({.writes = {store::update_write(entry_at, {{{"refunded"}, paid}})}});
    if (!marked.ok()) return marked.status();
  }
  return Status::Ok();
}

Status GameEngine::cancel_step(Context& game, const std::string& reason) {
  // Refunds come before the status. If one fails, the game is not yet "cancelled", and a later
  // advance() can come back to finish the remaining refunds.
  RETURN_IF_ERROR(refund_everyone(game));
  ASSIGN_OR_RETURN(const auto game_at, at(game.path));
  // playerCount stays: the page says how many had joined.
  return store_
      .commit_and_wait(
          {.writes = {store::update_write(game_at, {{{"status"}, "cancelled"},
                                                    {{"autoStartCancelledReason"}, reason},
                                                    {{"cancelledAt"}, store::server_timestamp()},
                                                    {{"updatedAt"}, store::server_timestamp()}})}})
      .status();
}

namespace {

// The questions with their answers, as written by generate(). A game that reaches a question
// without them cannot go on, hence an internal error and not an empty list.
Result<store::Array> secret_items(store::Store& store, const std::string& game_path_text) {
  ASSIGN_OR_RETURN(const auto secret, store.get(game_path_text + "/secret/answers"));
  const auto* items = store::field_of(secret.data.get(), "items");
  if (items == nullptr || !items->is_array()) {
    return Status{Code::kInternal, "Questions de la partie introuvables."};
  }
  return items->as_array();
}

// The quiz question as players see it while it is open: no answer, no explanation.
Map open_quiz_question(const Map& item, int index) {
  // `choices` is read without a check, so the item must come from a quiz, where generate() stores
  // that field for each question.
  return {{"index", index},
          {"prompt", text(&item, "prompt")},
          {"choices", *store::field_of(&item, "choices")},
          {"revealed", false}};
}

}  // namespace

Status GameEngine::open_question(Context& game, int q) {
  const auto timeline = game.timeline();
  // The times shown come from the timeline and not from the clock, so that players count down to
  // the same end even when this step ran late.
  std::vector<std::pair<store::FieldPath, Value>> fields = {
      {{"status"}, "playing"},
      {{"currentQuestionIndex"}, q},
      {{"questionStartedAt"}, millis_time(timeline.start_of(q))},
      {{"questionEndsAt"}, millis_time(timeline.end_of(q))},
      {{"updatedAt"}, store::server_timestamp()}};
  // Only a quiz adds its question to the game's document. A blind test's questions are documents
  // of their own since generate(), and the new index is enough to point at one.
  if (game.quiz()) {
    ASSIGN_OR_RETURN(const auto items, secret_items(store_, game.path));
    if (static_cast<std::size_t>(q) >= items.size())
      return fail(Code::kInternal, "Question absente.");
    const auto* shown = store::field_of(game.data.get(), "quizQuestions");
    store::Array questions =
        shown != nullptr && shown->is_array() ? shown->as_array() : store::Array{};
    // Adds the question only if the list does not reach it yet: opening question 2 expects two
    // entries and makes it three, while a repeat finds three and adds nothing.
    if (questions.size() <= static_cast<std::size_t>(q)) {
      questions.emplace_back(open_quiz_question(items[static_cast<std::size_t>(q)].as_map(), q));
    }
    fields.emplace_back(store::FieldPath{"quizQuestions"}, std::move(questions));
  }
  ASSIGN_OR_RETURN(const auto game_at, at(game.path));
  return store_.commit_and_wait({.writes = {store::update_write(game_at, std::move(fields))}})
      .status();
}

Result<GameEngine::QuestionAnswers> GameEngine::answers_to(const std::string& game_path_text,
                                                           int q) {
  ASSIGN_OR_RETURN(const auto players_at, at(game_path_text + "/players"));
  ASSIGN_OR_RETURN(const auto responses_at, at(game_path_text + "/responses"));
  // Read side by side: with a thousand players, each read is a large part of the reveal's delay.
  auto reading_players = std::async(std::launch::async, [this, &players_at] {
    return store_.query(store::Query{.collection = players_at});
  });
  // Only this question's answers, not those of the whole game.
  auto responses = store_.query(store::Query{
      .collection = responses_at,
      .filters = {{{"questionIndex"}, store::Filter::Op::kEqual, Value(std::int64_t{q})}}});
  // Both reads are waited for before either error is returned. The other thread uses players_at by
  // reference, so it must be done before this method ends.
  auto players = reading_players.get();
  if (!players.ok()) return players.status();
  if (!responses.ok()) return responses.status();
  return QuestionAnswers{std::move(players).value(), std::move(responses).value()};
}

// Tells whether the reveal may skip the grace. Players who left are not waited for, and an answer
// counts whether right or wrong.
bool GameEngine::everyone_answered(const QuestionAnswers& read) {
  std::set<std::string> answered;
  for (const auto& response : read.responses) answered.insert(text(response.data.get(), "uid"));
  bool anyone_playing = false;
  for (const auto& player : read.players) {
    if (store::is_true(player.data.get(), "hasLeftGame")) continue;
    if (!answered.contains(std::string(player.id()))) return false;
    anyone_playing = true;
  }
  // With no one still playing this is false, so the question simply runs to its normal reveal
  // time.
  return anyone_playing;
}

// Marks the answers to one question, updates scores and ranks, and publishes the solution, all in
// one commit. In sudden death it gives no points: only the tied players' answers count, and the
// fastest right one earns tiebreakerWon. Stored marks (`processed`, `scoredThrough`) keep a second
// run from adding points twice.
Status GameEngine::reveal_question(Context& game, int q, bool sudden_death) {
  ASSIGN_OR_RETURN(const auto items, secret_items(store_, game.path));
  if (q < 0 || static_cast<std::size_t>(q) >= items.size())
    return fail(Code::kInternal, "Question absente.");
  const auto& item = items[static_cast<std::size_t>(q)].as_map();
  const int correct = static_cast<int>(number(&item, "correctIndex"));
  const auto timeline = game.timeline();
  // Answer times are counted from here: the timeline's start for an ordinary question, the stored
  // start for a tie-break, which the timeline does not cover.
  const std::int64_t opened_ms =
      sudden_death ? millis_of(*game.data, "tiebreakerStartMs").value_or(0) : timeline.start_of(q);
  const auto contenders = store::texts_of(game.data.get(), "tiebreakerPlayerIds");

  if (!game.answers.has_value()) {
    ASSIGN_OR_RETURN(game.answers, answers_to(game.path, q));
  }
  const auto& read = *game.answers;
  const auto& players = read.players;
  const auto& responses = read.responses;
  // Pointers into the players held by game.answers, which stays in place until the method ends.
  std::map<std::string, const store::Document*> by_uid;
  for (const auto& player : players) by_uid[std::string(player.id())] = &player;
  std::vector<Answer> answers;
  std::map<std::string, std::int64_t> answer_time_ms;  // from the question's opening
  for (const auto& response : responses) {
    const auto uid = text(response.data.get(), "uid");
    const auto player = by_uid.find(uid);
    // A blocked answer is kept and marked, but earns nothing: its author is not a player, has
    // left, or is not among the tied players of a sudden death.
    const bool blocked =
        player == by_uid.end() || store::is_true(player->second->data.get(), "hasLeftGame") ||
        (sudden_death && std::find(contenders.begin(), contenders.end(), uid) == contenders.end());
    const auto* received = store::field_of(response.data.get(), "submittedAt");
    // An answer without an index gets -1, which is no choice. The time is submittedAt when it is a
    // timestamp, otherwise the moment the store created the document.
    answers.push_back({uid, static_cast<int>(number(response.data.get(), "answerIndex", -1)),
                       received != nullptr && received->is_timestamp()
                           ? received->as_timestamp().to_micros()
                           : response.create_time.to_micros(),
                       blocked});
    // Microseconds become milliseconds: opened at 60,000 ms and received at 62,350,000 µs gives
    // 2,350 ms.
    answer_time_ms[uid] += (answers.back().received_micros / 1000) - opened_ms;
  }
  const auto marked = mark_answers(answers, correct);
  std::string first_correct_name;
  std::vector<store::Write> writes;
  std::map<std::string, const Marked*> mark_of;
  // Pairs by position, so mark_answers() must return one mark per answer in the order given.
  for (std::size_t i = 0; i < responses.size(); ++i) {
    const auto& mark = marked[i];
    mark_of[mark.uid] = &mark;
    // `eclair` singles out the first right answer. at() throws for someone who is not a player, so
    // this counts on a blocked answer not being given the mark.
    if (mark.eclair) {
      first_correct_name = text(by_uid.at(mark.uid)->data.get(), "displayName");
    }
    // Skipped after the mark has been noted: an answer processed earlier is not written again but
    // still counts for the standings below.
    if (store::is_true(responses[i].data.get(), "processed")) continue;
    ASSIGN_OR_RETURN(const auto response_at, at(responses[i].path));
    // isCorrect is null for a blocked answer, neither right nor wrong.
    writes.push_back(store::update_write(
        response_at, {{{"isCorrect"}, mark.blocked ? Value(nullptr) : Value(mark.correct)},
                      {{"pointsAwarded"}, sudden_death ? 0 : mark.points},
                      {{"wasBlocked"}, mark.blocked},
                      {{"processed"}, true},
                      {{"correctOptionIndex"}, correct}}));
  }
  // Players: this question's points once (scoredThrough), then every rank again.
  std::vector<Standing> standings;
  std::map<std::string, std::vector<std::pair<store::FieldPath, Value>>> updates;
  for (const auto& player : players) {
    const std::string uid(player.id());
    const auto* data = player.data.get();
    Standing standing{uid,
                      number(data, "score"),
                      number(data, "fastestCorrect"),
                      number(data, "correctAnswers"),
                      store::is_true(data, "tiebreakerWon"),
                      number(data, "correctTimeMs")};
    auto& fields = updates[uid];
    const auto mark = mark_of.find(uid);
    // Points are added only if the player has not been scored up to this question. After question
    // 3 the field holds 3, so revealing it again finds 3 < 3 false and leaves the totals alone.
    if (!sudden_death && number(data, "scoredThrough", -1) < q) {
      if (mark != mark_of.end() && !mark->second->blocked) {
        standing.score += mark->second->points;
        standing.correct_answers += mark->second->correct ? 1 : 0;
        standing.fastest_correct += mark->second->eclair ? 1 : 0;
        // Only right answers add their time, so a wrong answer, however quick, has no effect on
        // this total.
        if (mark->second->correct) standing.correct_time_ms += answer_time_ms[uid];
      }
      // Written also for players who did not answer or were blocked, with unchanged totals, so
      // that scoredThrough moves on for everybody.
      fields.emplace_back(store::FieldPath{"score"}, standing.score);
      fields.emplace_back(store::FieldPath{"correctAnswers"}, standing.correct_answers);
      fields.emplace_back(store::FieldPath{"fastestCorrect"}, standing.fastest_correct);
      fields.emplace_back(store::FieldPath{"correctTimeMs"}, standing.correct_time_ms);
      fields.emplace_back(store::FieldPath{"scoredThrough"}, q);
    }
    if (sudden_death && mark != mark_of.end() && mark->second->eclair) {
      standing.tiebreaker_won = true;
      fields.emplace_back(store::FieldPath{"tiebreakerWon"}, true);
    }
    standings.push_back(standing);
  }
  const auto ranked = rank_standings(standings);
  // The rank is the place in the sorted list, counted from 1; players who are level still get
  // different ranks.
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    const auto rank = static_cast<std::int64_t>(i + 1);
    auto& fields = updates[ranked[i].uid];
    // The rank is written if it moved or if the player is being updated anyway. In sudden death
    // most players have no other change, and those whose rank stays get no write.
    if (number(by_uid.at(ranked[i].uid)->data.get(), "rank") != rank || !fields.empty()) {
      fields.emplace_back(store::FieldPath{"rank"}, rank);
    }
  }
  for (auto& [uid, fields] : updates) {
    if (fields.empty()) continue;
    ASSIGN_OR_RETURN(const auto player_at, at(by_uid.at(uid)->path));
    writes.push_back(store::update_write(player_at, std::move(fields)));
  }

  // The reveal itself, on the question (blind test) and on the game.
  const std::string key = std::to_string(q);
  // The reveal's end is counted from the question's close and not from now: a late reveal is shown
  // for less time, but the next question keeps its hour.
  const std::int64_t closes_ms =
      sudden_death ? millis_of(*game.data, "tiebreakerEndMs").value_or(game.now_ms)
                   : timeline.end_of(q);
  std::vector<std::pair<store::FieldPath, Value>> fields = {
      {{"status"}, sudden_death ? "tiebreaker_revealing" : "revealing"},
      {{"revealEndsAt"}, millis_time(closes_ms + kRevealMs)},
      {{"revealedAnswers", key}, correct},
      {{"updatedAt"}, store::server_timestamp()}};
  if (game.quiz()) {
    const auto* shown = store::field_of(game.data.get(), "quizQuestions");
    store::Array questions =
        shown != nullptr && shown->is_array() ? shown->as_array() : store::Array{};
    // Looks the question up by its `index` field, then completes the public entry with the answer,
    // the explanation and the first player to be right, null if there was none. The whole list is
    // written back.
    for (auto& question : questions) {
      if (!question.is_map() || number(&question.as_map(), "index", -1) != q) continue;
      auto& shown_question = question.as_map();
      shown_question["revealed"] = true;
      shown_question["correctIndex"] = correct;
      shown_question["explanation"] = text(&item, "explanation");
      shown_question["firstCorrectName"] =
          first_correct_name.empty() ? Value(nullptr) : Value(first_correct_name);
    }
    fields.emplace_back(store::FieldPath{"quizQuestions"}, std::move(questions));
  } else {
    ASSIGN_OR_RETURN(const auto question_at, game.child("questions/q" + key));
    // Until now these fields existed only in the secret document; here they reach the question
    // that players read.
    writes.push_back(store::update_write(
        question_at, {{{"revealed"}, true},
                      {{"correctOptionIndex"}, correct},
                      {{"firstCorrectName"},
                       first_correct_name.empty() ? Value(nullptr) : Value(first_correct_name)},
                      {{"trackName"}, text(&item, "title")},
                      {{"artistName"}, text(&item, "artist")},
                      {{"artworkUrl"}, text(&item, "artworkUrl")}}));
  }
  ASSIGN_OR_RETURN(const auto game_at, at(game.path));
  // The game's own document goes last, as commit_all() expects: its new status is what tells the
  // pages to show the reveal.
  writes.push_back(store::update_write(game_at, std::move(fields)));
  return commit_all(store_, std::move(writes));
}

namespace {

// Reads the players afresh and returns them best first. `players_out` receives the documents by
// uid, so that callers can find the name, photo and path behind a standing.
Result<std::vector<Standing>> standings_of(store::Store& store, const std::string& game_path_text,
                                           std::map<std::string, store::Document>& players_out) {
  ASSIGN_OR_RETURN(const auto players_at, store::parse_path(game_path_text + "/players"));
  ASSIGN_OR_RETURN(const auto players, store.query(store::Query{.collection = players_at}));
  std::vector<Standing> standings;
  for (const auto& player : players) {
    const auto* data = player.data.get();
    standings.push_back({std::string(player.id()), number(data, "score"),
                         number(data, "fastestCorrect"), number(data, "correctAnswers"),
                         store::is_true(data, "tiebreakerWon"), number(data, "correctTimeMs")});
    players_out[std::string(player.id())] = player;
  }
  return rank_standings(std::move(standings));
}

}  // namespace

Status GameEngine::decide(Context& game) {
  std::map<std::string, store::Document> players;
  ASSIGN_OR_RETURN(const auto ranked, standings_of(store_, game.path, players));
  const auto round = number(game.data.get(), "tiebreakerRound");
  const auto tied = tied_for_first(ranked);
  // Ends the game when first place is settled, or when the spare questions are used up: each round
  // takes one, so there are at most kSuddenDeathSpares rounds. After that the current order
  // stands.
  if (tied.empty() || round >= kSuddenDeathSpares) return finish(game);
  store::Array names;
  for (const auto& uid : tied) names.emplace_back(text(players.at(uid).data.get(), "displayName"));
  const auto* config = map_field(game.data.get(), "config");
  const auto intro_ms = number(config, "tiebreakerIntroDurationSec", kDefaultIntroSeconds) * 1000;
  ASSIGN_OR_RETURN(const auto game_at, at(game.path));
  // The round goes up here, before its question opens, and open_tiebreak() derives the question
  // from it. The index is set to null so that the previous round's question is not taken for the
  // new one during the introduction.
  return store_
      .commit_and_wait({.writes = {store::update_write(
                            game_at, {{{"status"}, "tiebreaker_intro"},
                                      {{"tiebreakerPlayerIds"}, store::text_array(tied)},
                                      {{"tiebreakerPlayerNames"}, std::move(names)},
                                      {{"tiebreakerRound"}, round + 1},
                                      {{"tiebreakerQuestionIndex"}, nullptr},
                                      {{"tiebreakerIntroEndMs"}, game.now_ms + intro_ms},
                                      {{"updatedAt"}, store::server_timestamp()}})}})
      .status();
}

Status GameEngine::open_tiebreak(Context& game) {
  const auto round = number(game.data.get(), "tiebreakerRound", 1);
  // The spares follow the ordinary questions: with 10 questions, round 1 uses item 10 and round 2
  // item 11.
  const int index = game.question_count() + static_cast<int>(round) - 1;
  // Timed from now and stored in the game, since the timeline ends with the ordinary questions. A
  // question of 10 seconds opened at 500,000 closes at 510,000.
  const auto opens = game.now_ms;
  const auto closes = opens + game.duration_ms();
  std::vector<std::pair<store::FieldPath, Value>> fields = {
      {{"status"}, "tiebreaker_playing"},
      {{"tiebreakerQuestionIndex"}, index},
      {{"tiebreakerStartMs"}, opens},
      {{"tiebreakerEndMs"}, closes},
      {{"questionStartedAt"}, millis_time(opens)},
      {{"questionEndsAt"}, millis_time(closes)},
      {{"updatedAt"}, store::server_timestamp()}};
  if (game.quiz()) {
    ASSIGN_OR_RETURN(const auto items, secret_items(store_, game.path));
    const auto* shown = store::field_of(game.data.get(), "quizQuestions");
    store::Array questions =
        shown != nullptr && shown->is_array() ? shown->as_array() : store::Array{};
    // Searched by index, so that a repeated opening does not show the same question twice.
    bool present = false;
    for (const auto& question : questions) {
      present = present || (question.is_map() && number(&question.as_map(), "index", -1) == index);
    }
    if (!present && static_cast<std::size_t>(index) < items.size()) {
      questions.emplace_back(
          open_quiz_question(items[static_cast<std::size_t>(index)].as_map(), index));
    }
    fields.emplace_back(store::FieldPath{"quizQuestions"}, std::move(questions));
  }
  ASSIGN_OR_RETURN(const auto game_at, at(game.path));
  return store_.commit_and_wait({.writes = {store::update_write(game_at, std::move(fields))}})
      .status();
}

// Pays the podium, then commits the ranks, the winner's post and the "finished" status together.
// If a payment or a notice fails, the status is unchanged, and a later advance() runs this again
// with the same keys.
Status GameEngine::finish(Context& game) {
  std::map<std::string, store::Document> players;
  ASSIGN_OR_RETURN(const auto ranked, standings_of(store_, game.path, players));
  const auto paid = podium_payouts(static_cast<std::int64_t>(ranked.size()), game.fee());
  Map payouts;
  std::vector<store::Write> writes;
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    const auto& uid = ranked[i].uid;
    ASSIGN_OR_RETURN(const auto player_at, at(players.at(uid).path));
    // Before the test below, so that players without a prize also get their final rank.
    writes.push_back(
        store::update_write(player_at, {{{"rank"}, static_cast<std::int64_t>(i + 1)}}));
    // `paid` is ordered by place; places beyond it, or with an amount of 0, receive neither coins
    // nor a notice.
    if (i >= paid.size() || paid[i] <= 0) continue;
    payouts[uid] = paid[i];
    // The key has no entry number, unlike those of fees and refunds: a player wins at most once
    // per game.
    auto receipt = rewards::move_coins(
        store_,
        {.org_id = game.org_id,
         .uid = uid,
         .type = rewards::LedgerType::kEarn,
         .amount = paid[i],
         .source = game.win_source(),
         .description = "Gain " + game.label() + " (" + std::to_string(i + 1) +
                        (i == 0 ? "re" : "e") + " place)",
         .idempotency_key = game.win_source() + "_" + game.game_id + "_" + uid,
         .celebration = rewards::Celebration{.source = "blindtest_win", .details = std::nullopt}});
    if (!receipt.ok()) return receipt.status();
    auto told = notifications::notify(
        store_, {.org_id = game.org_id,
                 .uid = uid,
                 .type = "blindtest_game_won",
                 .key = game.game_id,
                 .data = {{"gameId", game.game_id}},
                 .values = {{"name", game.name()}, {"amount", std::to_string(paid[i])}}});
    if (!told.ok()) return told.status();
  }
  std::string winner_name;
  Value winner_photo = nullptr;
  if (!ranked.empty()) {
    const auto* winner = players.at(ranked.front().uid).data.get();
    winner_name = text(winner, "displayName");
    if (const auto photo = store::text_of(winner, "photoURL")) winner_photo = *photo;
    // The winner's post on the wall, once per game.
    ASSIGN_OR_RETURN(const auto post_at,
                     at("orgs/" + game.org_id + "/wallPosts/game" + game.game_id));
    ASSIGN_OR_RETURN(const auto post, store_.get(post_at.text));
    // Looked up first, because a create on an existing document fails, and here it would take the
    // whole closing commit with it. The post's id comes from the game's, so a second run finds the
    // same one.
    if (!post.exists) {
      // The post shows 0 when there is no payout.
      const auto amount = paid.empty() ? 0 : paid.front();
      writes.push_back(store::create_write(
          post_at, {{"id", "game" + game.game_id},
                    {"orgId", game.org_id},
                    {"type", game.quiz() ? "quiz_win" : "blindtest_win"},
                    {"authorUid", ranked.front().uid},
                    {"authorName", winner_name},
                    {"authorPhotoURL", winner_photo},
                    {"content", winner_name + " remporte le " + game.name() + " !"},
                    {"gameName", game.name()},
                    {"amountWon", amount},
                    {"imageURL", nullptr},
                    {"imagePath", nullptr},
                    {"reactions", Map{}},
                    {"reactionCounts", Map{}},
                    {"commentCount", 0},
                    {"createdAt", store::server_timestamp()},
                    {"updatedAt", store::server_timestamp()}}));
    }
  }
  ASSIGN_OR_RETURN(const auto game_at, at(game.path));
  // playerCount is set to the number of player documents ranked, which replaces the counter kept
  // by join() and leave(). Without players the winner's name and photo are null.
  writes.push_back(store::update_write(
      game_at, {{{"status"}, "finished"},
                {{"endedAt"}, store::server_timestamp()},
                {{"podiumPayouts"}, std::move(payouts)},
                {{"winnerName"}, winner_name.empty() ? Value(nullptr) : Value(winner_name)},
                {{"winnerPhotoURL"}, winner_photo},
                {{"playerCount"}, static_cast<std::int64_t>(ranked.size())},
                {{"updatedAt"}, store::server_timestamp()}}));
  return commit_all(store_, std::move(writes));
}

}  // namespace quorvel::domains::games
