/*
 * Builds the table of access rules for a game's documents and holds the checks that the table
 * points to. game_rules() ties path patterns to functions, which receive the caller, the path's
 * parameters and the document, change or query at hand. The two create checks first judge the
 * written data by itself, then read the game and the player through the view, and stop at the
 * first refusal. No state is shared between checks: what one needs to know about the game, it
 * reads from the stored documents.
 */
#include "domains/games/game_rules.h"

#include "domains/games/game_timeline.h"
#include "rules/field_checks.h"
#include "store/map_fields.h"

#include <array>
#include <set>
#include <string>

namespace quorvel::rules {

namespace {

using domains::games::answer_window;
using domains::games::Window;

constexpr const char* kGames = "orgs/{orgId}/addons/blindtest/games/{gameId}";
// Measured in bytes, like the name's limit, so an accented letter in UTF-8 uses two; the reaction
// text is measured in code points instead.
constexpr std::size_t kMaxAnswerBytes = 500;
constexpr std::size_t kMaxReactionText = 120;
constexpr std::size_t kMaxNameBytes = 200;

std::string game_at(const Params& params) {
  return "orgs/" + params.at("orgId") + "/addons/blindtest/games/" + params.at("gameId");
}

// An absent field is not null here: the client has to write the null itself, and leaving the field
// out is refused.
bool is_null(const store::Value* v) { return v != nullptr && v->is_null(); }
bool is_false(const store::Value* v) { return v != nullptr && v->is_bool() && !v->as_bool(); }

// Catches extra fields only; a missing one has to be caught by the caller's own checks on the
// values.
Status check_keys(const store::Map& data, const std::set<std::string, std::less<>>& allowed) {
  for (const auto& [key, value] : data) {
    if (!allowed.contains(key)) return deny("Champ non permis : " + key);
  }
  return allow();
}

// Code points, for the reaction's phrase.
std::size_t length_of(const std::string& text) {
  std::size_t count = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted. "é" is C3 A9: C3 counts,
  // A9 does not, so the length is 1.
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
  return count;
}

Status create_response(const WriteContext& c) {
  const auto& data = *c.change.after.data;
  const auto& id = c.params.at("responseId");
  const auto separator = id.find('_');
  const auto* q_value = store::field_of(&data, "questionIndex");
  const auto q = store::whole_number(q_value);
  // The split is at the first underscore, so a uid may contain some: "2_ab_c" is question 2 and
  // uid "ab_c". Comparing with the printed number also refuses "02_ab_c", which leaves one
  // possible id per question and player; a second answer then falls on an existing document.
  if (!q || separator == std::string::npos || id.substr(0, separator) != std::to_string(*q)) {
    return deny("Réponse mal formée : l'identifiant est {questionIndex}_{uid}.");
  }
  if (id.substr(separator + 1) != c.caller.uid || !store::text_of(&data, "uid") ||
      *store::text_of(&data, "uid") != c.caller.uid) {
    return deny("Réponse au nom d'un autre joueur.");
  }
  RETURN_IF_ERROR(check_keys(
      data, {"id", "questionIndex", "uid", "answer", "answerIndex", "submittedAt",
             "clientSubmittedAt", "isCorrect", "pointsAwarded", "wasBlocked", "processed"}));
  const auto answer = store::whole_number(store::field_of(&data, "answerIndex"));
  const auto text = store::text_of(&data, "answer");
  const auto* client_time = store::field_of(&data, "clientSubmittedAt");
  if (store::text_of(&data, "id") != id || !answer || *answer < 0 || *answer > 3 || !text ||
      text->size() > kMaxAnswerBytes || client_time == nullptr || !client_time->is_number()) {
    return deny("Réponse mal formée.");
  }
  // The backend scores: the client's copy says nothing yet.
  if (!is_null(store::field_of(&data, "isCorrect")) ||
      !is_null(store::field_of(&data, "pointsAwarded")) ||
      !is_false(store::field_of(&data, "wasBlocked")) ||
      !is_false(store::field_of(&data, "processed"))) {
    return deny("Le score est calculé par le serveur.");
  }
  if (!is_commit_time(c.change, {"submittedAt"}))
    return deny("submittedAt est l'heure du serveur.");
  ASSIGN_OR_RETURN(const auto game, c.view.get(game_at(c.params)));
  if (!game.exists) return deny("Partie introuvable.");
  ASSIGN_OR_RETURN(const auto player, c.view.get(game_at(c.params) + "/players/" + c.caller.uid));
  if (!player.exists || store::is_true(player.data.get(), "hasLeftGame")) {
    return deny("Vous ne jouez pas cette partie.");
  }
  // The window is judged by the time the store gave the write, turned from microseconds into
  // milliseconds. clientSubmittedAt has to be a number but has no say in whether the answer is in
  // time.
  const auto received_ms = c.change.after.update_time.to_micros() / 1000;
  switch (answer_window(*game.data, static_cast<int>(*q), received_ms)) {
    case Window::kOpen:
      break;
    case Window::kNotOpen:
      return deny("Question pas encore ouverte.");
    case Window::kClosed:
      return deny("Temps écoulé (time is up) : réponse refusée.");
  }
  // The list of contenders matters for the tiebreak question alone; on the others, any player who
  // has not left may answer.
  if (*q >= 0 && store::whole_number_of(game.data.get(), "tiebreakerQuestionIndex") == *q) {
    const auto contenders = store::texts_of(game.data.get(), "tiebreakerPlayerIds");
    if (std::find(contenders.begin(), contenders.end(), c.caller.uid) == contenders.end()) {
      return deny("Seuls les joueurs à égalité jouent la mort subite.");
    }
  }
  return allow();
}

Status read_own_response(const ReadContext& c) {
  // An existing response is judged by its stored uid. When there is none yet, the id has to speak
  // for it, so that a player can look up their own answer before giving it: "3_bob" is allowed to
  // bob, "3_jimbob" is not.
  if (c.document.exists) {
    return store::text_of(c.document.data.get(), "uid") == c.caller.uid ? allow() : deny();
  }
  const auto& id = c.params.at("responseId");
  return id.ends_with("_" + c.caller.uid) ? allow() : deny();
}

Status list_own_responses(const QueryContext& c) {
  // The query itself is judged, not its results: without the equality on uid it is refused, even
  // if it would have found the caller's responses alone.
  return query_has_equality(c.query, "uid", c.caller.uid)
             ? allow()
             : deny("Chacun ne lit que ses propres réponses.");
}

// Only the owner, only `hasLeftGame`, only to true.
Status leave_game(const WriteContext& c) {
  if (!is_self(c.caller, c.params, "uid")) return deny("On ne quitte la partie que pour soi.");
  RETURN_IF_ERROR(only_changes(c.change, {"hasLeftGame"}));
  // Looks at the value after the write, so removing the field is refused just like setting it to
  // false.
  if (!store::is_true(c.change.after.data.get(), "hasLeftGame")) {
    return deny("Un joueur qui a quitté ne revient pas.");
  }
  return allow();
}

Status create_reaction(const WriteContext& c) {
  static const std::set<std::string, std::less<>> kEmojis = {"❤️", "😂", "🔥", "👏",
                                                             "🎉",      "😮", "💪", "🤘"};
  const auto& data = *c.change.after.data;
  RETURN_IF_ERROR(check_keys(data, {"emoji", "uid", "displayName", "createdAt", "text"}));
  const auto emoji = store::text_of(&data, "emoji");
  const auto name = store::text_of(&data, "displayName");
  if (!emoji || !kEmojis.contains(*emoji)) return deny("Réaction inconnue.");
  if (store::text_of(&data, "uid") != c.caller.uid) return deny("On ne réagit qu'en son nom.");
  if (!name || name->empty() || name->size() > kMaxNameBytes) return deny("Nom invalide.");
  // The phrase may be left out or empty, but a field that is present must be a string: an explicit
  // null is refused.
  if (const auto* phrase = store::field_of(&data, "text"); phrase != nullptr) {
    if (!phrase->is_string() || length_of(phrase->as_string()) > kMaxReactionText) {
      return deny("Phrase de 120 caractères au plus.");
    }
  }
  if (!is_commit_time(c.change, {"createdAt"})) return deny("createdAt est l'heure du serveur.");
  ASSIGN_OR_RETURN(const auto game, c.view.get(game_at(c.params)));
  if (!game.exists || store::text_of(game.data.get(), "status") != "lobby") {
    return deny("Les réactions sont ouvertes dans le lobby seulement.");
  }
  ASSIGN_OR_RETURN(const auto player, c.view.get(game_at(c.params) + "/players/" + c.caller.uid));
  if (!player.exists) return deny("Rejoignez le lobby pour réagir.");
  return allow();
}

// Serves both update and remove: if a response could be deleted, its player could create it again
// with another answer.
Status answered_already(const WriteContext& /*c*/) {
  return deny("Déjà répondu (already answered) : une seule réponse par question.");
}

}  // namespace

std::vector<DocumentRules> game_rules() {
  const std::string games = kGames;
  // secret/answers and fees/{uid} have no entry in this table. Keep it that way: the first holds
  // the answers before they are revealed.
  return {
      {.pattern = games, .read = any_member, .list = any_member},
      // Weekly schedules: filed and stopped through the callables only.
      {.pattern = "orgs/{orgId}/gameSchedules/{scheduleId}",
       .read = any_member,
       .list = any_member},
      {.pattern = games + "/players/{uid}",
       .read = any_member,
       .list = any_member,
       .update = leave_game},
      {.pattern = games + "/registrations/{uid}", .read = any_member, .list = any_member},
      {.pattern = games + "/questions/{questionId}", .read = any_member, .list = any_member},
      {.pattern = games + "/reactions/{reactionId}",
       .read = any_member,
       .list = any_member,
       .create = create_reaction},
      {.pattern = games + "/responses/{responseId}",
       .read = read_own_response,
       .list = list_own_responses,
       .create = create_response,
       .update = answered_already,
       .remove = answered_already},
  };
}

}  // namespace quorvel::rules
