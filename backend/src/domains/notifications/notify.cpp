/*
 * Words a notice in French and stores it as one document per member, type and key. notify() checks
 * the notice, takes title and body from notice_text() and the document id from notification_id(),
 * then creates the document at that path. The id carries the rule against duplicates: the same
 * type and key lead to the same path, where a second create fails instead of sending again.
 * notice_text() looks the type up in wordings() and lets fill() put the values in. The stored
 * document is the only record that a notice was sent.
 */
#include "domains/notifications/notify.h"

#include "common/plain_id.h"
#include "store/write_batch.h"

#include <cstdint>
#include <unordered_map>

namespace quorvel::domains::notifications {

namespace {

struct Wording {
  // Shown as it stands: only the body goes through fill(), so a placeholder here would reach the
  // member as raw text.
  const char* title;
  const char* body;
  // Also used unfilled, so it must hold no placeholders.
  const char* general_body;  // when the body's placeholders are not all given
};

// One wording per type the client knows; {from}, {amount}, {name} and {when} are filled from
// the notice's values.
const std::unordered_map<std::string, Wording>& wordings() {
  // Built on the first call and shared after that. A type absent here still gets a notice, with
  // the neutral text of notice_text().
  static const std::unordered_map<std::string, Wording> table = {
      {"gift_received",
       {"Tu as reçu un cadeau", "{from} t'a offert {amount} ɱ.",
        "Un collègue t'a offert des Veraz."}},
      {"gift_thanked",
       {"Merci pour ton cadeau", "{from} te remercie pour ton cadeau.",
        "Ton cadeau a fait plaisir : on te remercie."}},
      {"weekly_reward",
       {"Récompense de la semaine", "{amount} ɱ crédités pour ton check-in de la semaine passée.",
        "Ta récompense hebdomadaire a été créditée."}},
      {"checkin_reminder",
       {"Ton check-in de la semaine t'attend",
        "Tu n'as pas encore fait ton check-in de la semaine. Une minute suffit !",
        "Tu n'as pas encore fait ton check-in de la semaine. Une minute suffit !"}},
      {"event_created",
       {"Nouvel événement", "{name} : inscris-toi dès maintenant.",
        "Un nouvel événement a été créé."}},
      {"event_reminder",
       {"Rappel d'événement", "{name} commence {when}.",
        "Un événement auquel tu participes approche."}},
      {"event_confirmed",
       {"Événement confirmé", "{name} est confirmé, à bientôt !", "Un événement a été confirmé."}},
      {"event_cancelled", {"Événement annulé", "{name} est annulé.", "Un événement a été annulé."}},
      {"event_poll",
       {"Vote pour la date", "Choisis tes dates pour {name}.",
        "Un sondage de date t'attend pour un événement."}},
      {"event_date_changed",
       {"Date modifiée", "{name} a changé de date : {when}.", "La date d'un événement a changé."}},
      {"event_rsvp",
       {"Nouvelle réponse", "{from} a répondu à {name}.", "Quelqu'un a répondu à ton événement."}},
      {"event_reward",
       {"Merci pour ton avis", "{amount} ɱ pour ton retour sur {name}.",
        "Ton retour sur un événement t'a rapporté des Veraz."}},
      {"event_participant_joined",
       {"Un participant de plus", "{from} rejoint {name}.",
        "Un collègue a rejoint ton événement."}},
      {"zerezuzor_created",
       {"Nouveau sondage flash", "{name} : donne ton avis en un clic.",
        "Un nouveau sondage flash t'attend."}},
      {"zerezuzor_reminder",
       {"Sondage flash bientôt fermé", "{name} se termine {when}.",
        "Un sondage flash se termine bientôt."}},
      {"teamgift_created",
       {"Nouvelle cagnotte", "{from} a ouvert la cagnotte {name}.",
        "Une nouvelle cagnotte a été ouverte."}},
      {"teamgift_sent",
       {"Cagnotte envoyée", "La cagnotte {name} a été remise.", "Une cagnotte a été remise."}},
      {"challenge_invitation",
       {"Nouveau défi", "{from} te lance un défi.", "Un collègue te lance un défi."}},
      {"challenge_reminder",
       {"Défi en attente", "Ton défi avec {from} attend ta réponse.",
        "Un défi attend ta réponse."}},
      {"challenge_result",
       {"Résultat du défi", "Le défi avec {from} est terminé.", "Un de tes défis est terminé."}},
      {"blindtest_scheduled",
       {"Nouveau jeu programmé", "{name} est programmé : inscris-toi !",
        "Un jeu a été programmé : inscris-toi !"}},
      {"blindtest_lobby_open",
       {"Le lobby est ouvert", "Rejoins {name} avant le départ.",
        "Le lobby d'une partie est ouvert."}},
      {"blindtest_game_won",
       {"Victoire !", "Tu as gagné {name} : {amount} ɱ.", "Bravo, tu as gagné une partie !"}},
      {"blindtest_one_hour_before",
       {"Dans une heure", "{name} commence dans une heure.",
        "Une partie commence dans une heure."}},
      {"blindtest_fifteen_min_before",
       {"Dans 15 minutes", "{name} commence dans 15 minutes.",
        "Une partie commence dans 15 minutes."}},
      {"blindtest_one_min_before",
       {"Dans une minute", "{name} commence dans une minute.",
        "Une partie commence dans une minute."}},
      {"blindtest_lobby_reminder",
       {"Le lobby t'attend", "Le lobby de {name} est ouvert.", "Un lobby de partie t'attend."}},
      {"blindtest_game_starting",
       {"C'est parti !", "{name} commence maintenant.", "Une partie commence maintenant."}},
      {"mention_wall",
       {"On parle de toi", "{from} t'a mentionné sur le mur.", "Tu as été mentionné sur le mur."}},
      {"mention_comment",
       {"On parle de toi", "{from} t'a mentionné dans un commentaire.",
        "Tu as été mentionné dans un commentaire."}},
  };
  return table;
}

// The template with its {placeholders} filled; nothing when one of them has no value.
std::optional<std::string> fill(std::string_view text,
                                const std::map<std::string, std::string>& values) {
  // Copies the text before each placeholder, then the value, and goes on behind the closing brace.
  // Values land in `out` and are not scanned again, so an event name that itself contains "{when}"
  // stays as typed. With name = "Quiz" and when = "demain", "{name} commence {when}." becomes
  // "Quiz commence demain."
  std::string out;
  while (!text.empty()) {
    const auto open = text.find('{');
    if (open == std::string_view::npos) break;
    const auto close = text.find('}', open);
    // An opening brace without a closing one is no placeholder: the rest is copied as it is.
    if (close == std::string_view::npos) break;
    out.append(text.substr(0, open));
    const auto value = values.find(std::string(text.substr(open + 1, close - open - 1)));
    // An empty value counts as missing, so the member gets the general body and not a sentence
    // with a hole in it.
    if (value == values.end() || value->second.empty()) return std::nullopt;
    out.append(value->second);
    text.remove_prefix(close + 1);
  }
  out.append(text);
  return out;
}

constexpr std::size_t kMaxPlainKeyBytes = 120;

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ULL;
  // The cast keeps bytes above 127, as in accented letters, from being sign-extended where char is
  // signed, which would make the hash depend on the platform. Stored ids rest on this result: a
  // change would give notices already sent new ids and let them be sent again.
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  return hash;
}

}  // namespace

NoticeText notice_text(const std::string& type, const std::map<std::string, std::string>& values) {
  const auto found = wordings().find(type);
  if (found == wordings().end()) return {"Nouvelle notification", "Tu as du nouveau sur Quorvel."};
  const auto& wording = found->second;
  auto body = fill(wording.body, values);
  return {wording.title, body ? *body : wording.general_body};
}

std::string notification_id(const std::string& type, const std::string& key) {
  std::string id = type + "-" + key;
  if (is_plain_id(id, kMaxPlainKeyBytes)) return id;
  // Keys with other characters (paths, e-mails, accents) get a fixed-length digest instead.
  static constexpr std::string_view kHex = "0123456789abcdef";
  std::string digest(16, '0');
  // The hash covers type and key together, so the type still counts when the prefix below falls
  // back to "notification".
  std::uint64_t hash = fnv1a(id);
  // Writes the lowest four bits into the last place and moves left: a hash of 0xAB would read
  // "00000000000000ab". All 16 places are filled, so the length stays fixed.
  for (auto it = digest.rbegin(); it != digest.rend(); ++it, hash >>= 4U) *it = kHex[hash & 0xFU];
  return (is_plain_id(type, 60) ? type : std::string("notification")) + "-" + digest;
}

Result<bool> notify(store::Store& store, const Notice& notice) {
  // An empty organisation or member would leave a gap in the path, and an empty key would make all
  // of a member's notices of one type share an id.
  if (notice.org_id.empty() || notice.uid.empty() || notice.type.empty() || notice.key.empty()) {
    return Status{Code::kInvalidArgument, "notify: organisation, member, type and key needed"};
  }
  const auto text = notice_text(notice.type, notice.values);
  const std::string path = "orgs/" + notice.org_id + "/users/" + notice.uid + "/notifications/" +
                           notification_id(notice.type, notice.key);
  // The create itself decides whether the notice exists, which leaves no gap between a check and
  // the write. A notice already in place keeps its text and read state. The rule lasts as long as
  // the document: once retention.cpp has removed it, the same key writes it anew.
  auto created =
      std::move(store::WriteBatch().create(path, {{"type", notice.type},
                                                  {"title", text.title},
                                                  {"body", text.body},
                                                  {"isRead", false},
                                                  {"readAt", nullptr},
                                                  {"createdAt", store::server_timestamp()},
                                                  {"data", notice.data}}))
          .commit(store);
  if (created.ok()) return true;
  // A duplicate is a normal outcome, so a repeated job can carry on; other failures go back to the
  // caller.
  if (created.code() == Code::kAlreadyExists) return false;
  return created;
}

}  // namespace quorvel::domains::notifications
