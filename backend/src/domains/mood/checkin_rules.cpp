// Weekly check-ins: the owner creates `{uid}_{weekKey}` once, with valid fields; nobody updates or
// deletes one; nobody reads another member's check-in (managers see only aggregated statistics).
#include "domains/mood/checkin_rules.h"

#include "common/clock.h"
#include "rules/field_checks.h"
#include "rules/iso_week.h"
#include "store/map_fields.h"

#include <array>
#include <cmath>
#include <optional>
#include <set>

namespace quorvel::rules {

namespace {

// The score check divides by a literal 5.0, so adding or removing a key here means changing that
// divisor too.
const std::array<const char*, 5> kAnswerKeys{"charge", "collaboration", "management", "engagement",
                                             "clarteAutonomie"};

// Both fields are views into the id they were parsed from and must not outlive that string.
struct CheckinId {
  std::string_view uid;
  std::string_view week_key;
};

// Splits `{uid}_{weekKey}` at its last '_': uids may hold '_' themselves, week keys never do. A
// prefix test would let member `bob` read the check-ins of member `bob_x`.
std::optional<CheckinId> parse_checkin_id(std::string_view id) {
  // For `bob_x_{weekKey}` the last '_' gives the uid `bob_x`. An '_' at position 0 would leave an
  // empty uid and is refused.
  const auto last = id.rfind('_');
  if (last == std::string_view::npos || last == 0) return std::nullopt;
  const CheckinId parsed{id.substr(0, last), id.substr(last + 1)};
  if (!parse_week_key(parsed.week_key)) return std::nullopt;
  return parsed;
}

// Compares the whole uid, and an id that does not parse belongs to nobody.
bool owns_checkin_id(const Caller& caller, std::string_view id) {
  const auto parsed = parse_checkin_id(id);
  return parsed && parsed->uid == caller.uid;
}

// A missing field or one of another type counts as different, so callers need no check of their
// own first.
bool is_string_equal(const store::Value* v, std::string_view expected) {
  return v != nullptr && v->is_string() && v->as_string() == expected;
}

Status check_answers(const store::Map& data) {
  const auto* answers = store::field_of(&data, "answers");
  const auto* score = store::field_of(&data, "score");
  // The size is compared first: with exactly five entries and each of the five keys found below,
  // no extra answer can slip in.
  if (answers == nullptr || !answers->is_map() || answers->as_map().size() != kAnswerKeys.size()) {
    return deny("Les cinq réponses sont requises.");
  }
  std::int64_t sum = 0;
  for (const char* key : kAnswerKeys) {
    const auto* answer = store::field_of(&answers->as_map(), key);
    if (answer == nullptr || !answer->is_number())
      return deny("Réponse manquante : " + std::string(key));
    const double v = answer->as_double();
    // Numbers may arrive as doubles, so whole values are recognised by comparing with their floor:
    // 3.0 passes, 3.5 does not.
    if (v != std::floor(v) || v < 1 || v > 5) return deny("Chaque réponse est un entier de 1 à 5.");
    sum += static_cast<std::int64_t>(v);
  }
  // Answers 4, 4, 3, 5 and 3 add up to 19, so the score must be 3.8. The small tolerance absorbs
  // floating-point rounding, since 3.8 has no exact binary form.
  if (score == nullptr || !score->is_number() ||
      std::fabs(score->as_double() - static_cast<double>(sum) / 5.0) > 1e-9) {
    return deny("Le score doit être la moyenne des réponses.");
  }
  return allow();
}

Status check_week(const store::Map& data, store::Timestamp commit_time, std::string_view week_key) {
  const auto week = parse_week_key(week_key);
  if (!week) return deny("Semaine invalide.");
  // The client uses its local date: allow a day either side of the server's UTC date.
  const std::int64_t today = commit_time.seconds / kSecondsPerDay;
  // On a Monday in UTC, the day before still belongs to the previous ISO week, so both weeks are
  // accepted; on a Wednesday all three days fall in one week and only that one is.
  bool current = false;
  for (const std::int64_t day : {today - 1, today, today + 1})
    current = current || iso_week_of_day(day) == *week;
  if (!current) return deny("Le check-in ne concerne que la semaine en cours.");
  const auto* year = store::field_of(&data, "year");
  const auto* number = store::field_of(&data, "week");
  // The week key is the reference: `year` and `week` must repeat what it parses to, so the stored
  // copies cannot disagree with the id.
  if (year == nullptr || !year->is_number() || year->as_double() != week->year ||
      number == nullptr || !number->is_number() || number->as_double() != week->week) {
    return deny("Année ou semaine incohérente.");
  }
  const auto* start = store::field_of(&data, "weekStart");
  // Must be exactly Monday 00:00:00 UTC with no nanoseconds. Midnight in the client's own time
  // zone is refused wherever it differs from UTC.
  if (start == nullptr || !start->is_timestamp() ||
      start->as_timestamp() != store::Timestamp{monday_of(*week) * kSecondsPerDay, 0}) {
    return deny("Début de semaine incohérent.");
  }
  return allow();
}

// The profile's value, compared with the check-in's copy (absent on both sides is fine).
Status check_copied_from_profile(const store::Map& data, const store::Document& profile,
                                 const char* checkin_field, const char* profile_field) {
  const auto* copied = store::field_of(&data, checkin_field);
  const auto* source =
      profile.exists ? store::field_of(profile.data.get(), profile_field) : nullptr;
  // A null in the profile counts as absent, so the check-in must then leave the field out; a null
  // copied into the check-in is still a value and is refused.
  if (source != nullptr && source->is_null()) source = nullptr;
  if (copied == nullptr && source == nullptr) return allow();
  if (copied == nullptr || source == nullptr || !store::equals(*copied, *source)) {
    return deny(std::string(checkin_field) + " doit reprendre le profil.");
  }
  return allow();
}

// Runs the checks from the id outwards: ownership, permitted fields, identifiers, version, times,
// status, and last the comparison with the profile, which needs a read. The first failure decides
// the message. Later steps lean on earlier ones, so the order matters.
Status check_create(const WriteContext& c) {
  const auto& id = c.params.at("checkinId");
  if (!owns_checkin_id(c.caller, id)) return deny("Un check-in ne se crée que pour soi.");
  const auto& data = *c.change.after.data;
  static const std::set<std::string, std::less<>> kAllowed{
      "id",          "orgId",  "userId", "weekKey",   "year",    "week",    "weekStart",
      "submittedAt", "status", "teamId", "serviceId", "version", "answers", "score"};
  // A list of permitted names, so a new field in the client's check-in is refused until it is
  // added here.
  for (const auto& [key, value] : data) {
    if (!kAllowed.contains(key)) return deny("Champ non permis : " + key);
  }
  // The parse result is used without a test because owns_checkin_id has already parsed this id
  // successfully.
  const std::string_view week_key = parse_checkin_id(id)->week_key;
  // The document must repeat what its path says. Listing relies on `userId` being the real owner,
  // and the reward is paid only when the id matches `userId` and `weekKey`.
  if (!is_string_equal(store::field_of(&data, "id"), id) ||
      !is_string_equal(store::field_of(&data, "userId"), c.caller.uid) ||
      !is_string_equal(store::field_of(&data, "orgId"), c.params.at("orgId")) ||
      !is_string_equal(store::field_of(&data, "weekKey"), week_key)) {
    return deny("Identifiants du check-in incohérents.");
  }
  const auto* version = store::field_of(&data, "version");
  if (version == nullptr || !version->is_number() || version->as_double() != 1) {
    return deny("Version invalide.");
  }
  if (!is_commit_time(c.change, {"submittedAt"}))
    return deny("submittedAt doit être l'heure du serveur.");
  // The document's update time serves as the commit time, so the current week is judged by the
  // server's clock and not by a date the client sends.
  if (auto s = check_week(data, c.change.after.update_time, week_key); !s.ok()) return s;
  const auto* status = store::field_of(&data, "status");
  if (is_string_equal(status, "working")) {
    if (auto s = check_answers(data); !s.ok()) return s;
  } else if (is_string_equal(status, "on_leave") || is_string_equal(status, "sick")) {
    // Even a null value is refused here, since only the field's presence is tested.
    if (store::field_of(&data, "answers") != nullptr ||
        store::field_of(&data, "score") != nullptr) {
      return deny("Une absence ne porte ni réponses ni score.");
    }
  } else {
    return deny("Statut invalide.");
  }
  auto profile = c.view.get("orgs/" + c.params.at("orgId") + "/users/" + c.caller.uid);
  if (!profile.ok()) return profile.status();
  // The field is named differently on each side: `serviceId` in the check-in is the profile's
  // `primaryServiceId`.
  if (auto s = check_copied_from_profile(data, *profile, "serviceId", "primaryServiceId"); !s.ok())
    return s;
  return check_copied_from_profile(data, *profile, "teamId", "teamId");
}

}  // namespace

DocumentRules checkin_rules() {
  return {.pattern = "orgs/{orgId}/checkins/{checkinId}",
          // Decided from the id, so that reading one's own missing check-in is allowed.
          .read =
              [](const ReadContext& c) {
                return owns_checkin_id(c.caller, c.params.at("checkinId")) ? allow() : deny();
              },
          .list =
              [](const QueryContext& c) {
                // A list is judged by its query alone, so the client must filter on its own
                // `userId`; an unfiltered query is refused, not narrowed.
                return query_has_equality(c.query, "userId", c.caller.uid)
                           ? allow()
                           : deny("Accès refusé : on ne liste que ses propres check-ins.");
              },
          .create = check_create};
}

}  // namespace quorvel::rules
