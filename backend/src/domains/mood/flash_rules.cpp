/*
 * Decides whether a client may create a flash poll or answer one, and hands these checks over as
 * two path patterns. Each check reads the written document from the change, fetches what it must
 * be compared with (profile, manager scope, services, poll) through the view, and returns at the
 * first rule that fails, so the order of the tests fixes which message the member sees. A poll is
 * judged against its author's rights and the creation form's values. An answer is judged against
 * the stored poll: its status, expiry, question type, author and audience.
 */
#include "domains/mood/flash_rules.h"

#include "domains/mood/flash_audience.h"
#include "rules/field_checks.h"
#include "store/map_fields.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <set>

namespace quorvel::rules {

namespace {

using functions::mood::audience_of;
using functions::mood::member_in_audience;
using functions::mood::ServiceLookup;

constexpr std::size_t kMaxQuestion = 200;
constexpr std::size_t kMaxCreatorName = 120;
constexpr std::size_t kMaxAudienceServices = 200;
constexpr std::int64_t kHour = 3600;
// The expiry comes from the manager's clock: a quarter of an hour either way is accepted.
constexpr std::int64_t kClockSlack = std::int64_t{15} * 60;
// The steps are far wider than twice the clock slack, so an accepted life matches exactly one of
// these durations.
constexpr std::array<std::int64_t, 4> kDurationsHours{12, 24, 48, 72};

bool is_text(const store::Value* v) { return v != nullptr && v->is_string(); }
bool equals_text(const store::Value* v, std::string_view expected) {
  return is_text(v) && v->as_string() == expected;
}
// Reads the number as a double, so 0 and 0.0 both pass. A missing field is not zero: a caller that
// allows absence has to test for it first.
bool is_zero(const store::Value* v) {
  return v != nullptr && v->is_number() && v->as_double() == 0;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so the limits apply to
// characters: "é" takes two bytes but counts once.
std::size_t code_points(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

// Empty text counts as not trimmed, which lets check_poll_create refuse an empty and a padded
// question with one test. That test must also stay first, because front() and back() need at least
// one character.
bool is_trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  return !text.empty() && kSpace.find(text.front()) == std::string_view::npos &&
         kSpace.find(text.back()) == std::string_view::npos;
}

// The returned function keeps a reference to the view, so it must not outlive the check that built
// it.
ServiceLookup lookup_in(store::ReadView& view) {
  return [&view](std::string_view path) { return view.get(path); };
}

std::string org_path(const Params& params) { return "orgs/" + params.at("orgId"); }

// Either the role or the boolean flag is enough. A member who passes by the flag alone is still
// held to their scope later, since check_audience_services exempts the "admin" role only.
bool is_manager_profile(const store::Map& profile) {
  const auto* role = store::field_of(&profile, "role");
  const auto* flag = store::field_of(&profile, "isManager");
  return equals_text(role, "admin") || equals_text(role, "manager") ||
         (flag != nullptr && flag->is_bool() && flag->as_bool());
}

// The chosen services exist, are active and, for a manager, lie in their scope.
Status check_audience_services(const WriteContext& c, const store::Map& profile,
                               const std::vector<std::string>& chosen) {
  if (chosen.empty()) return deny("Choisissez au moins un service.");
  // Each chosen id costs a read in the loop below, so the cap is tested before any of them.
  if (chosen.size() > kMaxAudienceServices) return deny("Trop de services choisis.");
  // Stays empty when the scope document is missing or its list is not an array; a manager is then
  // refused every service.
  std::set<std::string> scope;
  const bool is_admin = equals_text(store::field_of(&profile, "role"), "admin");
  if (!is_admin) {
    ASSIGN_OR_RETURN(const auto scope_doc,
                     c.view.get(org_path(c.params) + "/managerScopes/" + c.caller.uid));
    const auto* ids =
        scope_doc.exists ? store::field_of(scope_doc.data.get(), "allServiceIds") : nullptr;
    if (ids != nullptr && ids->is_array()) {
      for (const auto& id : ids->as_array())
        if (id.is_string()) scope.insert(id.as_string());
    }
  }
  for (const auto& id : chosen) {
    // The id becomes the last segment of a document path; a slash in it would make the path name
    // some other document.
    if (id.empty() || id.find('/') != std::string::npos) return deny("Service invalide.");
    ASSIGN_OR_RETURN(const auto service, c.view.get(org_path(c.params) + "/services/" + id));
    if (!service.exists) return deny("Service introuvable : " + id);
    if (!is_admin && !scope.contains(id)) return deny("Service hors de votre périmètre : " + id);
  }
  return allow();
}

// Compares whole seconds, with both ends of the slack included. For 24 hours the target is 86400
// s, so a life from 85500 to 87300 s passes and one of 87301 s matches nothing.
Status check_expiry(const store::Map& data, store::Timestamp commit_time) {
  const auto* expires = store::field_of(&data, "expiresAt");
  if (expires == nullptr || !expires->is_timestamp()) return deny("expiresAt manquant.");
  const std::int64_t lasts = expires->as_timestamp().seconds - commit_time.seconds;
  for (const std::int64_t hours : kDurationsHours) {
    if (std::llabs(lasts - hours * kHour) <= kClockSlack) return allow();
  }
  return deny("Durée du sondage invalide : 12, 24, 48 ou 72 heures.");
}

Status check_poll_create(const WriteContext& c) {
  const auto& data = *c.change.after.data;
  // A field outside this list refuses the whole poll, so a new field in the creation form has to
  // be added here as well. The transparent comparator allows lookups without building a string.
  static const std::set<std::string, std::less<>> kAllowed{
      "orgId",        "createdBy",          "createdByName", "question",      "questionType",
      "audienceType", "audienceServiceIds", "targetCount",   "responseCount", "yesCount",
      "noCount",      "noOpinionCount",     "ratingCount",   "ratingSum",     "status",
      "expiresAt",    "createdAt",          "updatedAt"};
  for (const auto& [key, value] : data) {
    if (!kAllowed.contains(key)) return deny("Champ non permis : " + key);
  }
  ASSIGN_OR_RETURN(const auto profile, c.view.get(org_path(c.params) + "/users/" + c.caller.uid));
  // Existence is tested first because the profile's data is dereferenced right after.
  if (!profile.exists || !is_manager_profile(*profile.data)) {
    return deny("Seuls les managers envoient un sondage flash.");
  }
  // Ties the stored author and organisation to the caller and the path. check_answer_create later
  // relies on createdBy to keep authors from answering their own poll.
  if (!equals_text(store::field_of(&data, "createdBy"), c.caller.uid) ||
      !equals_text(store::field_of(&data, "orgId"), c.params.at("orgId"))) {
    return deny("Auteur ou organisation incohérents.");
  }
  const auto* name = store::field_of(&data, "createdByName");
  if (!is_text(name) || name->as_string().empty() ||
      code_points(name->as_string()) > kMaxCreatorName) {
    return deny("Nom du créateur invalide.");
  }
  const auto* question = store::field_of(&data, "question");
  if (!is_text(question) || !is_trimmed(question->as_string())) {
    return deny("La question est requise.");
  }
  if (code_points(question->as_string()) > kMaxQuestion) {
    return deny("La question fait au plus 200 caractères.");
  }
  const auto* type = store::field_of(&data, "questionType");
  if (!equals_text(type, "yes_no") && !equals_text(type, "rating")) {
    return deny("Type de question invalide.");
  }
  const auto* audience_type = store::field_of(&data, "audienceType");
  const auto* services = store::field_of(&data, "audienceServiceIds");
  // The list is required for both audience types: a poll for the whole organisation must carry an
  // empty array, not leave the field out.
  if (services == nullptr || !services->is_array()) return deny("audienceServiceIds manquant.");
  std::vector<std::string> chosen;
  for (const auto& id : services->as_array()) {
    if (!id.is_string()) return deny("Service invalide.");
    chosen.push_back(id.as_string());
  }
  if (equals_text(audience_type, "organization")) {
    if (!chosen.empty()) return deny("Une question à toute l'organisation ne liste aucun service.");
  } else if (equals_text(audience_type, "services")) {
    // The profile read above is passed along, so the scope check does not fetch it again.
    if (auto s = check_audience_services(c, *profile.data, chosen); !s.ok()) return s;
  } else {
    return deny("Audience invalide.");
  }
  // These two counters must be present and zero, whereas the five in the next loop may also be
  // absent.
  if (!is_zero(store::field_of(&data, "targetCount")) ||
      !is_zero(store::field_of(&data, "responseCount"))) {
    return deny("Les compteurs partent de 0.");
  }
  for (const char* counter :
       {"yesCount", "noCount", "noOpinionCount", "ratingCount", "ratingSum"}) {
    const auto* value = store::field_of(&data, counter);
    if (value != nullptr && !is_zero(value)) return deny("Les compteurs partent de 0.");
  }
  if (!equals_text(store::field_of(&data, "status"), "active"))
    return deny("Un sondage naît actif.");
  if (!is_commit_time(c.change, {"createdAt"}) || !is_commit_time(c.change, {"updatedAt"})) {
    return deny("createdAt et updatedAt sont l'heure du serveur.");
  }
  // The life is measured from the write's own update time, so the slack only has to absorb the
  // error in the client's expiry.
  return check_expiry(data, c.change.after.update_time);
}

// Any type other than "yes_no" is judged as a rating, including the empty text passed for a poll
// without a type. A rating must be a whole number from 1 to 5: 4.0 passes, while 4.5 fails because
// its floor is 4.
bool answer_fits(const store::Value* answer, std::string_view type) {
  if (answer == nullptr) return false;
  if (type == "yes_no") {
    return equals_text(answer, "yes") || equals_text(answer, "no") ||
           equals_text(answer, "no_opinion");
  }
  if (!answer->is_number()) return false;
  const double mark = answer->as_double();
  return mark == std::floor(mark) && mark >= 1 && mark <= 5;
}

// The answer's `serviceId` is the profile's `primaryServiceId` (absent on both sides is fine).
bool service_matches_profile(const store::Map& data, const store::Map& profile) {
  const auto* given = store::field_of(&data, "serviceId");
  const auto* primary = store::field_of(&profile, "primaryServiceId");
  // A null or non-text primary service counts as none, and the answer must then leave serviceId
  // out: a null serviceId is still a given field and does not match.
  if (primary != nullptr && (primary->is_null() || !primary->is_string())) primary = nullptr;
  if (given == nullptr || primary == nullptr) return given == nullptr && primary == nullptr;
  return store::equals(*given, *primary);
}

Status check_answer_create(const WriteContext& c) {
  // The path's uid is checked here and the document's own uid field further down, so the two
  // cannot disagree.
  if (!is_self(c.caller, c.params, "uid")) return deny("On ne répond que pour soi.");
  const auto& data = *c.change.after.data;
  for (const auto& [key, value] : data) {
    if (key != "uid" && key != "answer" && key != "serviceId" && key != "respondedAt") {
      return deny("Champ non permis : " + key);
    }
  }
  if (!equals_text(store::field_of(&data, "uid"), c.caller.uid))
    return deny("On ne répond que pour soi.");
  if (!is_commit_time(c.change, {"respondedAt"})) {
    return deny("respondedAt doit être l'heure du serveur.");
  }
  const std::string poll_path = org_path(c.params) + "/zerezuzors/" + c.params.at("pollId");
  ASSIGN_OR_RETURN(const auto poll, c.view.get(poll_path));
  if (!poll.exists) return {Code::kNotFound, "Ce sondage n'existe pas."};
  const auto& poll_data = *poll.data;
  const auto* expires = store::field_of(&poll_data, "expiresAt");
  // The expiry is tested besides the status, so a poll that is past its end refuses answers even
  // while it is still marked active. The end is exclusive: an answer committed exactly at
  // expiresAt is too late.
  if (!equals_text(store::field_of(&poll_data, "status"), "active") || expires == nullptr ||
      !expires->is_timestamp() || !(c.change.after.update_time < expires->as_timestamp())) {
    return {Code::kFailedPrecondition, "Ce sondage est terminé."};
  }
  const auto* type = store::field_of(&poll_data, "questionType");
  // The question type comes from the stored poll, never from the answer, so "yes" cannot be
  // recorded on a rating poll.
  if (!answer_fits(store::field_of(&data, "answer"), is_text(type) ? type->as_string() : "")) {
    return deny("Réponse invalide pour ce sondage.");
  }
  if (equals_text(store::field_of(&poll_data, "createdBy"), c.caller.uid)) {
    return deny("On ne répond pas à son propre sondage.");
  }
  ASSIGN_OR_RETURN(const auto profile, c.view.get(org_path(c.params) + "/users/" + c.caller.uid));
  if (!profile.exists) return deny("Profil introuvable.");
  if (!service_matches_profile(data, *profile.data)) {
    return deny("serviceId doit reprendre le service principal du profil.");
  }
  // The audience test does its reads through the same view as the rest of this check. An error
  // from it is returned as it is, apart from the refusal below.
  ASSIGN_OR_RETURN(const bool asked, member_in_audience(lookup_in(c.view), c.params.at("orgId"),
                                                        audience_of(poll_data), *profile.data));
  if (!asked) return deny("Ce sondage ne vous est pas adressé.");
  return allow();
}

}  // namespace

// The names in braces are the keys the checks read from c.params ("orgId", "pollId", "uid"), so
// renaming one here means renaming it there too.
std::vector<DocumentRules> flash_mood_rules() {
  return {
      {.pattern = "orgs/{orgId}/zerezuzors/{pollId}",
       .read = any_member,
       .list = any_member,
       .create = check_poll_create},
      // Decided from the path, so that reading one's own missing answer is allowed. Nobody lists
      // answers: managers read the poll's counters only.
      {.pattern = "orgs/{orgId}/zerezuzors/{pollId}/responses/{uid}",
       .read = owner(),
       .create = check_answer_create},
  };
}

}  // namespace quorvel::rules
