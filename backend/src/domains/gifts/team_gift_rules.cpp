/*
 * Decides who may read a team gift and which documents a client may create for it.
 * team_gift_rules() ties each path pattern to its checks, and reads of the pot, its contributions
 * and its thank-you all end in can_read_team_gift(), so everything opens to the beneficiary at the
 * same moment. A new pot must have the exact shape that activate_team_gift() later starts from. A
 * thank-you depends on the pot's stored status, so the pot is read before it is accepted.
 */
#include "domains/gifts/team_gift_rules.h"

#include "domains/gifts/gift_settings.h"
#include "domains/gifts/team_gift_model.h"
#include "domains/wall/wall_text.h"
#include "rules/field_checks.h"
#include "store/map_fields.h"

#include <set>
#include <string>

namespace quorvel::rules {

namespace {

using namespace domains::gifts;  // NOLINT(google-build-using-namespace): the pot's vocabulary

// Uses at(), which throws on a missing name, so a pattern whose checks call this must declare both
// {orgId} and {teamGiftId}.
std::string pot_path(const Params& params) {
  return "orgs/" + params.at("orgId") + "/teamGifts/" + params.at("teamGiftId");
}

// Trimmed text of 1 to `max` characters.
bool is_trimmed_text(const store::Value* v, std::size_t max) {
  if (v == nullptr || !v->is_string()) return false;
  const auto& text = v->as_string();
  // Text with outer blanks is refused, not trimmed, because the checks only accept or deny a
  // write. " Anna" fails the first test; in "Anna " the last non-blank is at 3 while the last
  // position is 4, so it fails the second.
  if (text.empty() || text.find_first_of(" \t\r\n") == 0 ||
      text.find_last_not_of(" \t\r\n") != text.size() - 1) {
    return false;
  }
  return domains::wall::character_count(text) <= max;
}

// An empty list passes, since check_audience() decides which lists must be filled for each
// audience type.
bool is_id_list(const store::Value* v) {
  if (v == nullptr || !v->is_array() || v->as_array().size() > kMaxAudienceIds) return false;
  for (const auto& id : v->as_array()) {
    if (!id.is_string() || id.as_string().empty() || id.as_string().size() > 128) return false;
  }
  return true;
}

// Each type matches one of the four combinations of filled and empty lists. "users" with a service
// listed is denied, for example; otherwise resolve_targets() would ignore that service without
// telling the organiser.
Status check_audience(const store::Map& data) {
  const auto* type = store::field_of(&data, "audienceType");
  const auto* services = store::field_of(&data, "audienceServiceIds");
  const auto* users = store::field_of(&data, "audienceUserIds");
  if (type == nullptr || !type->is_string() || !is_id_list(services) || !is_id_list(users)) {
    return deny("Audience invalide.");
  }
  const bool has_services = !services->as_array().empty();
  const bool has_users = !users->as_array().empty();
  const auto& kind = type->as_string();
  const bool consistent = (kind == "organization" && !has_services && !has_users) ||
                          (kind == "services" && has_services && !has_users) ||
                          (kind == "users" && !has_services && has_users) ||
                          (kind == "mixed" && has_services && has_users);
  return consistent ? allow() : deny("Audience invalide.");
}

// The values only the backend changes afterwards, as a new pot has them.
Status check_initial_values(const store::Map& data) {
  const auto* targets = store::field_of(&data, "targetUids");
  // Each field must be present with its exact type, so a missing closedAt is not the same as a
  // null one. The organiser's name starts empty and the photo null because activate_team_gift()
  // fills them from the profile.
  const bool fresh = store::text_equals(store::field_of(&data, "status"), "draft") &&
                     targets != nullptr && targets->is_array() && targets->as_array().empty() &&
                     store::whole_number_of(&data, "targetCount") == 0 &&
                     store::whole_number_of(&data, "totalAmount") == 0 &&
                     store::whole_number_of(&data, "contributionCount") == 0 &&
                     store::field_of(&data, "sendProcessed") != nullptr &&
                     store::field_of(&data, "sendProcessed")->is_bool() &&
                     !store::field_of(&data, "sendProcessed")->as_bool() &&
                     store::field_of(&data, "reminderSent") != nullptr &&
                     store::field_of(&data, "reminderSent")->is_bool() &&
                     !store::field_of(&data, "reminderSent")->as_bool() &&
                     store::field_of(&data, "closedAt") != nullptr &&
                     store::field_of(&data, "closedAt")->is_null() &&
                     store::field_of(&data, "sentAt") != nullptr &&
                     store::field_of(&data, "sentAt")->is_null() &&
                     store::text_equals(store::field_of(&data, "organizerName"), "") &&
                     store::field_of(&data, "organizerPhotoURL") != nullptr &&
                     store::field_of(&data, "organizerPhotoURL")->is_null();
  return fresh ? allow() : deny("Une cagnotte naît en brouillon, vide.");
}

Status create_pot(const WriteContext& c) {
  const auto& data = *c.change.after.data;
  // This loop refuses extra fields and the next one missing fields, so together they demand
  // exactly the listed set. Later checks can then deal with values alone.
  for (const auto& [key, value] : data) {
    if (!is_team_gift_field(key)) return deny("Champ non permis : " + key);
  }
  for (const auto& key : kTeamGiftFields) {
    if (!data.contains(key)) return deny("Champ manquant : " + std::string(key));
  }
  // The organisation and organiser are stored in the document as well as known from the path and
  // the caller. They must agree, because send_pot() later relies on organizerUid to decide who may
  // send.
  if (!store::text_equals(store::field_of(&data, "orgId"), c.params.at("orgId"))) {
    return deny("Organisation incohérente.");
  }
  if (!store::text_equals(store::field_of(&data, "organizerUid"), c.caller.uid)) {
    return deny("On n'organise qu'en son nom.");
  }
  RETURN_IF_ERROR(check_initial_values(data));
  if (!is_trimmed_text(store::field_of(&data, "name"), kMaxPotName)) {
    return deny("Le nom de la cagnotte fait de 1 à 80 caractères.");
  }
  if (!is_trimmed_text(store::field_of(&data, "introMessage"), kMaxPotMessage)) {
    return deny("Le message d'invitation fait de 1 à 500 caractères.");
  }
  const auto* occasion = store::field_of(&data, "occasionType");
  if (occasion == nullptr || !occasion->is_string() || !is_occasion(occasion->as_string())) {
    return deny("Occasion inconnue.");
  }
  RETURN_IF_ERROR(check_audience(data));
  const auto* deadline = store::field_of(&data, "deadline");
  // The deadline is compared with the write's own time, not with the createdAt supplied by the
  // client. A deadline equal to that time is refused.
  if (deadline == nullptr || !deadline->is_timestamp() ||
      deadline->as_timestamp() <= c.change.after.update_time) {
    return deny("La date limite doit être dans le futur.");
  }
  for (const char* time : {"createdAt", "updatedAt"}) {
    const auto* value = store::field_of(&data, time);
    if (value == nullptr || !value->is_timestamp()) return deny(std::string(time) + " invalide.");
  }
  const auto* name = store::field_of(&data, "beneficiaryName");
  const auto* photo = store::field_of(&data, "beneficiaryPhotoURL");
  // The beneficiary's name and photo get only a light check because activation overwrites both
  // from the profile. The beneficiaryUid below is stricter, as it decides who is paid.
  if (name == nullptr || !name->is_string() || name->as_string().size() > kMaxNameBytes ||
      photo == nullptr || !(photo->is_null() || photo->is_string())) {
    return deny("Bénéficiaire invalide.");
  }
  const auto* beneficiary = store::field_of(&data, "beneficiaryUid");
  // The uid becomes one segment of the profile path read below. An empty value or one with a
  // slash, such as "a/b", would point at something other than a user document.
  if (beneficiary == nullptr || !beneficiary->is_string() || beneficiary->as_string().empty() ||
      beneficiary->as_string().find('/') != std::string::npos) {
    return deny("Bénéficiaire invalide.");
  }
  if (beneficiary->as_string() == c.caller.uid) {
    return deny("On n'organise pas une cagnotte pour soi-même.");
  }
  // The only document read in this check comes last, so a malformed pot is denied without it.
  ASSIGN_OR_RETURN(const auto profile, c.view.get("orgs/" + c.params.at("orgId") + "/users/" +
                                                  beneficiary->as_string()));
  if (!is_active_member(profile)) {
    return deny("Le bénéficiaire n'est pas un membre actif de l'organisation.");
  }
  return allow();
}

Status read_pot(const ReadContext& c) {
  // A pot that does not exist is let through before its data is dereferenced, so the reader learns
  // only that it is absent.
  if (!c.document.exists) return allow();
  return can_read_team_gift(c.caller, *c.document.data)
             ? allow()
             : deny("La cagnotte sera visible une fois envoyée.");
}

// Documents under a pot: readable by whoever may read the pot.
Status read_under_pot(const ReadContext& c) {
  // Access depends on the parent pot, so having no reader, a failed read or a missing pot all
  // deny. This differs from read_pot(), where a missing pot is allowed.
  if (c.reader == nullptr) return deny();
  auto pot = c.reader->get(pot_path(c.params));
  if (!pot.ok() || !pot->exists) return deny();
  return can_read_team_gift(c.caller, *pot->data) ? allow() : deny();
}

Status create_thank_you(const WriteContext& c) {
  // With a fixed document name and only creation offered, a pot has room for a single thank-you.
  if (c.params.at("messageId") != "message") return deny("Un seul mot de remerciement.");
  const auto& data = *c.change.after.data;
  // Only extra fields are refused here. A missing one is caught further down, where each of the
  // three is checked for its value.
  for (const auto& [key, value] : data) {
    if (key != "beneficiaryUid" && key != "message" && key != "createdAt") {
      return deny("Champ non permis : " + key);
    }
  }
  ASSIGN_OR_RETURN(const auto pot, c.view.get(pot_path(c.params)));
  if (!pot.exists) return {Code::kNotFound, "Cagnotte introuvable."};
  // The caller must be the beneficiary in the stored pot and also in the new document, so the
  // thank-you cannot carry another member's uid.
  if (!store::text_equals(store::field_of(pot.data.get(), "beneficiaryUid"), c.caller.uid) ||
      !store::text_equals(store::field_of(&data, "beneficiaryUid"), c.caller.uid)) {
    return deny("Seul le bénéficiaire remercie.");
  }
  if (!store::text_equals(store::field_of(pot.data.get(), "status"), "sent")) {
    return deny("On remercie une cagnotte envoyée.");
  }
  const auto* message = store::field_of(&data, "message");
  // Outer blanks are tolerated here, unlike in the pot's own texts, but at least one visible
  // character is needed and the blanks count towards the 500.
  if (message == nullptr || !message->is_string() ||
      message->as_string().find_first_not_of(" \t\r\n") == std::string::npos ||
      domains::wall::character_count(message->as_string()) > kMaxPotMessage) {
    return deny("Le message fait de 1 à 500 caractères.");
  }
  if (!is_commit_time(c.change, {"createdAt"})) return deny("createdAt est l'heure du serveur.");
  return allow();
}

}  // namespace

// Answers only whether the surprise still holds. The beneficiary is refused while the status is
// "draft", "active" or even "closed", and admitted once it is "sent"; for anyone else the status
// is not looked at.
bool can_read_team_gift(const Caller& caller, const store::Map& pot) {
  if (!store::text_equals(store::field_of(&pot, "beneficiaryUid"), caller.uid)) return true;
  return store::text_equals(store::field_of(&pot, "status"), "sent");
}

// No pattern offers update or delete, and contributions have no create entry either, so those
// changes go through the functions of team_gifts.cpp.
std::vector<DocumentRules> team_gift_rules() {
  return {
      {.pattern = "orgs/{orgId}/teamGifts/{teamGiftId}",
       .read = read_pot,
       .list = any_member,  // each result goes through read_pot
       .create = create_pot},
      {.pattern = "orgs/{orgId}/teamGifts/{teamGiftId}/contributions/{contributionId}",
       .read = read_under_pot,
       .list = any_member},
      {.pattern = "orgs/{orgId}/teamGifts/{teamGiftId}/thankYou/{messageId}",
       .read = read_under_pot,
       .create = create_thank_you},
  };
}

}  // namespace quorvel::rules
