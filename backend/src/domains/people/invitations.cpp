/*
 * Carries an invitation from creation to its end. invite writes a pending document and mails a
 * coded link, summary and accept start from that code, and resend and the periodic sweep renew,
 * expire or remind. The state lives in the invitation document: a code carries just the
 * organisation and invitation ids, so summary and accept read the document again before trusting
 * the link. invite, resend and the sweep commit their store write first and end in send_mail,
 * which issues the code. reject, resend and the sweep write on condition that the document has not
 * changed since they read it.
 */
#include "domains/people/invitations.h"

#include "auth/email_address.h"
#include "auth/password.h"
#include "mail/templates.h"
#include "store/map_fields.h"
#include "store/query.h"

#include <spdlog/spdlog.h>

namespace quorvel::functions {

namespace {

// Joins the id as it is, so an id from outside must pass check_id before the path reaches the
// store: a slash in it would name another path.
std::string invitations_path(const std::string& org_id) {
  return "orgs/" + org_id + "/invitations";
}

using store::Map;

// An absent field reads as an empty string, so an invitation without a status fails the `pending`
// checks below instead of raising an error.
std::string text_field(const Map& data, std::string_view name) {
  return store::text_of(&data, name).value_or("");
}

// Null stands for both an absent field and one that is not a list. The pointer leads into `data`,
// so it is valid only as long as that map is.
const store::Array* list_field(const Map& data, std::string_view name) {
  const auto* value = store::field_of(&data, name);
  return value != nullptr && value->is_array() ? &value->as_array() : nullptr;
}

// The sweep uses this count as the index of the next automatic reminder, so an absent list has to
// count as 0.
std::size_t list_size(const Map& data, std::string_view name) {
  const auto* list = list_field(data, name);
  return list != nullptr ? list->size() : 0;
}

// Copies the list because the update writes the field whole. Two writers appending to the same
// read would lose an entry, which is why resend and the sweep both pair this with
// unless_changed_since.
store::Array appended(const Map& data, std::string_view name, store::Value element) {
  const auto* existing = list_field(data, name);
  store::Array list = existing != nullptr ? *existing : store::Array{};
  list.push_back(std::move(element));
  return list;
}

// Expired when the sweep said so, or when its date has passed before the sweep ran.
bool is_expired(const Map& invitation, std::int64_t now) {
  if (text_field(invitation, "status") == "expired") return true;
  // The bound is inclusive: an expiresAt of 1000 is expired when now is 1000 and still good at
  // 999. Without a date, only the status can make an invitation expired.
  const auto expires_at = store::seconds_of(&invitation, "expiresAt");
  return expires_at && *expires_at <= now;
}

// The document's data; an empty map when it does not exist.
const Map& data_or_empty(const store::Document& document) {
  // Static, so the returned reference stays valid after the call. When the document has data the
  // reference points into the document itself, which the caller must keep alive while using it.
  static const Map kEmpty;
  const Map* data = store::data_of(document);
  return data != nullptr ? *data : kEmpty;
}

}  // namespace

// The admin, accounts, codes and outbox are kept by reference and must outlive this object.
// `mail_queued` may be empty, but `clock` may not, as it is called without a check.
Invitations::Invitations(OrganisationAdmin& admin, auth::AccountStore& accounts,
                         auth::ActionCodes& codes, mail::Outbox& outbox,
                         std::function<void()> mail_queued, std::string public_url,
                         std::function<std::int64_t()> clock)
    : admin_(admin),
      accounts_(accounts),
      codes_(codes),
      outbox_(outbox),
      mail_queued_(std::move(mail_queued)),
      public_url_(std::move(public_url)),
      clock_(std::move(clock)) {}

// A store error and an absent organisation both give an empty name, so a mail or a summary still
// goes through without it.
std::string Invitations::organisation_name(const std::string& org_id) const {
  auto org = admin_.store().get("orgs/" + org_id);
  if (!org.ok() || !org->exists) return {};
  return text_field(data_or_empty(*org), "name");
}

// Reads just the address and first name from `invitation`, so callers may pass the map they read
// before their own write. The date that write may have changed comes separately, in `expires_at`.
Status Invitations::send_mail(const std::string& org_id, const std::string& invitation_id,
                              const store::Map& invitation, std::int64_t expires_at,
                              const std::string& custom_message, bool is_reminder) {
  const std::int64_t now = clock_();
  // The code lives as long as the invitation, with a floor of 60 seconds: 7 days left gives
  // 604800, 20 seconds left gives 60. The floor does not prolong the invitation, because summary
  // and accept also test the document's own date.
  const std::string code =
      codes_.issue(kInvitationCodeKind, {{"orgId", org_id}, {"invitationId", invitation_id}}, now,
                   std::max<std::int64_t>(expires_at - now, 60));
  mail::InvitationMailContent content{text_field(invitation, "email"),
                                      text_field(invitation, "firstName"),
                                      organisation_name(org_id),
                                      public_url_ + "/auth/accept-invitation?code=" + code,
                                      custom_message,
                                      is_reminder};
  // The exception becomes a Status here, so that the sweep can log one failed mail and go on to
  // the next invitation.
  try {
    outbox_.enqueue(mail::invitation_mail(content), now);
  } catch (const std::exception& failure) {
    spdlog::error("invitation mail not queued: {}", failure.what());
    return Status{Code::kInternal, "L'envoi du mail a échoué, réessaie dans un instant."};
  }
  // Signalled after the enqueue, so whoever is woken finds the mail already in the outbox.
  if (mail_queued_) mail_queued_();
  return Status::Ok();
}

// The document is committed before the mail, so a link that goes out has an invitation behind it.
// When the mail fails the caller gets the error instead of the id, but the invitation stays
// pending and can still be re-sent or reminded.
Result<std::string> Invitations::invite(const std::string& org_id, const InvitationSpec& spec) {
  auto email = auth::normalize_email(spec.email);
  if (!email)
    return Status{Code::kInvalidArgument, "Adresse email invalide.", {{"field", "email"}}};
  // An early answer for the administrator, not the guarantee: an account may still appear before
  // the link is used, and accept handles that case when add_member refuses the address.
  if (accounts_.find_by_email(*email)) {
    return Status{Code::kAlreadyExists, "Cette adresse a déjà un compte."};
  }
  if (auto valid = check_id(org_id, "organisation"); !valid.ok()) return valid;
  ASSIGN_OR_RETURN(auto org, admin_.store().get("orgs/" + org_id));
  if (!org.exists) return Status{Code::kNotFound, "Organisation " + org_id + " introuvable."};

  const std::int64_t now = clock_();
  const std::string id = store::generate_id();
  // What accept needs later is stored here, as the link carries none of it. The role and services
  // are checked by add_member at acceptance. The empty `remindersSent` list makes the sweep start
  // from the first delay.
  Map invitation = {{"email", *email},
                    {"firstName", spec.first_name},
                    {"lastName", spec.last_name},
                    {"status", "pending"},
                    {"expiresAt", store::time_value(now + kInvitationLifetime)},
                    {"createdAt", store::time_value(now)},
                    {"remindersSent", store::Array{}},
                    {"manualRemindersSent", store::Array{}},
                    {"renewCount", 0},
                    {"role", spec.role},
                    {"isManager", spec.is_manager}};
  // Left out when not given, so that accept reads them back as an absent optional.
  if (spec.primary_service_id) invitation["primaryServiceId"] = *spec.primary_service_id;
  if (spec.team_id) invitation["teamId"] = *spec.team_id;
  auto written =
      std::move(store::WriteBatch().create(invitations_path(org_id) + "/" + id, invitation))
          .commit(admin_.store());
  if (!written.ok()) return written;
  auto mailed = send_mail(org_id, id, invitation, now + kInvitationLifetime, "", false);
  if (!mailed.ok()) return mailed;
  return id;
}

Status Invitations::reject(const std::string& org_id, const std::string& invitation_id) {
  const std::string path = invitations_path(org_id) + "/" + invitation_id;
  // An ill-formed id gets the same answer as an unknown one, and is stopped before `path` is used.
  if (!check_id(org_id, "organisation").ok() || !check_id(invitation_id, "invitation").ok()) {
    return Status{Code::kNotFound, "Cette invitation n'existe plus."};
  }
  ASSIGN_OR_RETURN(auto invitation, admin_.store().get(path));
  if (!invitation.exists) return Status{Code::kNotFound, "Cette invitation n'existe plus."};
  // The links die before the status changes. If the write below is then refused, the invitation is
  // still pending and reject can be called again.
  codes_.revoke_matching(kInvitationCodeKind, "invitationId", invitation_id);
  // An acceptance that lands between the read and this write makes it fail, instead of being
  // overwritten with `rejected`.
  return std::move(store::WriteBatch()
                       .update(path, {{{"status"}, "rejected"}})
                       .unless_changed_since(invitation))
      .commit(admin_.store());
}

// Peeks at the code, so showing the page leaves the link usable for accept. Whatever the reason
// for a refusal, the page gets nullopt and cannot tell an unknown code from an expired or rejected
// invitation.
std::optional<auth::InvitationSummary> Invitations::summary(std::string_view code) const {
  auto payload = codes_.peek(kInvitationCodeKind, code, clock_());
  if (!payload) return std::nullopt;
  // Both ids come from the payload that send_mail attached to the code, not from the visitor.
  const std::string org_id = payload->value("orgId", "");
  auto invitation =
      admin_.store().get(invitations_path(org_id) + "/" + payload->value("invitationId", ""));
  if (!invitation.ok() || !invitation->exists) return std::nullopt;
  const auto& data = data_or_empty(*invitation);
  if (text_field(data, "status") != "pending" || is_expired(data, clock_())) return std::nullopt;
  return auth::InvitationSummary{text_field(data, "email"), text_field(data, "firstName"),
                                 organisation_name(org_id)};
}

Status Invitations::accept(std::string_view code, std::string_view password) {
  // One answer for a dead code, a missing document and an invitation no longer pending. A store
  // error is returned as itself, so that a passing failure is not presented as a dead link.
  const auto unusable = [] {
    return Status{Code::kFailedPrecondition,
                  "Ce lien d'invitation n'est plus valable. Demande une nouvelle invitation."};
  };
  // A refused password must not use up the link.
  if (auto valid = auth::check_new_password(password); !valid.ok()) return valid;
  auto payload = codes_.peek(kInvitationCodeKind, code, clock_());
  if (!payload) return unusable();
  const std::string org_id = payload->value("orgId", "");
  const std::string invitation_id = payload->value("invitationId", "");
  const std::string path = invitations_path(org_id) + "/" + invitation_id;
  auto invitation = admin_.store().get(path);
  if (!invitation.ok()) return invitation.status();
  if (!invitation->exists) return unusable();
  const auto& data = data_or_empty(*invitation);
  if (text_field(data, "status") != "pending" || is_expired(data, clock_())) return unusable();

  MemberSpec member;
  // The address comes from the invitation, so the visitor chooses a password but not the account's
  // email.
  member.email = text_field(data, "email");
  member.password = std::string(password);
  member.first_name = text_field(data, "firstName");
  member.last_name = text_field(data, "lastName");
  // An invitation without a role gives the plain member role, which is one that add_member
  // accepts.
  member.role = store::text_of(&data, "role").value_or(kRoleMember);
  member.is_manager = store::is_true(&data, "isManager");
  member.primary_service_id = store::text_of(&data, "primaryServiceId");
  member.team_id = store::text_of(&data, "teamId");
  // The address is unique among accounts, so of two racing acceptances one creates the member.
  auto uid = admin_.add_member(org_id, member);
  if (!uid.ok()) {
    if (uid.status().code() == Code::kAlreadyExists) {
      return Status{Code::kAlreadyExists,
                    "Un compte existe déjà pour cette adresse. Connecte-toi."};
    }
    return uid.status();
  }
  // Revoked once the member exists: when add_member fails, the invitation stays pending and the
  // same link can be tried again. The `accepted` status written next takes it out of the sweep's
  // query, which ends the reminders.
  codes_.revoke_matching(kInvitationCodeKind, "invitationId", invitation_id);
  return std::move(store::WriteBatch().update(path, {{{"status"}, "accepted"},
                                                     {{"acceptedAt"}, store::server_timestamp()},
                                                     {{"uid"}, uid.value()}}))
      .commit(admin_.store());
}

// Checks go from the arguments to the caller's rights, and the invitation is read last, so a
// non-member learns nothing about whether it exists.
Result<nlohmann::json> Invitations::resend(const std::string& caller_uid,
                                           const std::string& caller_org,
                                           const nlohmann::json& data) {
  auto org_id = required_string(data, "orgId", 128);
  if (!org_id.ok())
    return Status{Code::kInvalidArgument, "Informations manquantes.", {{"field", "orgId"}}};
  auto invitation_id = required_string(data, "invitationId", 128);
  if (!invitation_id.ok()) {
    return Status{Code::kInvalidArgument, "Informations manquantes.", {{"field", "invitationId"}}};
  }
  auto message = optional_string(data, "customMessage", kCustomMessageMax);
  if (!message.ok()) return message.status();
  if (!check_id(org_id.value(), "orgId").ok() ||
      !check_id(invitation_id.value(), "invitationId").ok()) {
    return Status{Code::kNotFound, "Cette invitation n'existe plus."};
  }

  const Status not_member{Code::kPermissionDenied,
                          "Tu n'es pas membre actif de cette organisation."};
  if (caller_org != org_id.value()) return not_member;
  // A matching organisation on the account is not enough: remove_member turns the profile inactive
  // before it clears the claim, so the profile is read at each call. An absent profile counts as
  // inactive.
  ASSIGN_OR_RETURN(auto profile,
                   admin_.store().get("orgs/" + org_id.value() + "/users/" + caller_uid));
  if (!store::is_true(store::data_of(profile), "isActive")) return not_member;
  ASSIGN_OR_RETURN(auto org, admin_.store().get("orgs/" + org_id.value()));
  const auto* org_active = store::field_of(store::data_of(org), "isActive");
  // Only an explicit false suspends; an absent or non-boolean `isActive` does not.
  if (org_active != nullptr && org_active->is_bool() && !org_active->as_bool()) {
    return Status{Code::kPermissionDenied,
                  "Organisation suspendue : l'accès est en pause.",
                  {{"reason", "organisation-suspended"}}};
  }

  const std::string path = invitations_path(org_id.value()) + "/" + invitation_id.value();
  ASSIGN_OR_RETURN(auto read, admin_.store().get(path));
  if (!read.exists) return Status{Code::kNotFound, "Cette invitation n'existe plus."};
  const auto& invitation = data_or_empty(read);
  const std::string status = text_field(invitation, "status");
  // An expired invitation may be re-sent, which renews it. An accepted or rejected one may not.
  if (status != "pending" && status != "expired") {
    return Status{Code::kFailedPrecondition, "Cette invitation ne peut plus être relancée."};
  }
  const std::int64_t now = clock_();
  // `appended` adds at the end, so the last entry is the latest. With sentAt 1000 and a period of
  // 86400 seconds, a call at 87000 is refused and one at 87400 passes. Automatic reminders are
  // kept in `remindersSent` and do not count here.
  const auto* manual = list_field(invitation, "manualRemindersSent");
  if (manual != nullptr && !manual->empty() && manual->back().is_map()) {
    const auto last = store::seconds_of(&manual->back().as_map(), "sentAt");
    if (last && now - *last < kManualReminderPeriod) {
      return Status{Code::kResourceExhausted,
                    "Tu as déjà relancé cette personne récemment. Réessaie demain."};
    }
  }

  // True also for an invitation still marked pending whose date has passed, so the outcome does
  // not depend on whether the sweep has run yet.
  const bool renew = is_expired(invitation, now);
  std::int64_t expires_at = store::seconds_of(&invitation, "expiresAt").value_or(now);
  const std::int64_t renew_count = store::whole_number_of(&invitation, "renewCount").value_or(0);
  std::vector<std::pair<store::FieldPath, store::Value>> fields = {
      {{"manualRemindersSent"},
       appended(invitation, "manualRemindersSent",
                Map{{"sentAt", store::time_value(now)}, {"by", caller_uid}})}};
  // A renewal restarts the full lifetime from now and revokes the older links, leaving the one
  // mailed below. Without renewal the date stays as it was and the earlier links are not revoked
  // here.
  if (renew) {
    expires_at = now + kInvitationLifetime;
    fields.push_back({{"status"}, "pending"});
    fields.push_back({{"expiresAt"}, store::time_value(expires_at)});
    fields.push_back({{"renewCount"}, renew_count + 1});
    codes_.revoke_matching(kInvitationCodeKind, "invitationId", invitation_id.value());
  }
  // Two members re-sending at once: the second finds the invitation changed and is told to wait.
  auto written =
      std::move(store::WriteBatch().update(path, std::move(fields)).unless_changed_since(read))
          .commit(admin_.store());
  if (!written.ok()) {
    if (written.code() == Code::kFailedPrecondition) {
      return Status{Code::kResourceExhausted,
                    "Tu as déjà relancé cette personne récemment. Réessaie demain."};
    }
    return written;
  }
  // A renewed invitation is mailed as a new one, any other as a reminder.
  auto mailed = send_mail(org_id.value(), invitation_id.value(), invitation, expires_at,
                          message.value().value_or(""), !renew);
  if (!mailed.ok()) return mailed;
  // Built from the values just written, without another read. The status is pending in both cases:
  // it either was already or has been set back. A renewCount of 1 is returned as 2 after a renewal
  // and as 1 otherwise.
  return nlohmann::json{{"status", "pending"},
                        {"expiresAt", wire_time(expires_at)},
                        {"renewCount", renew_count + (renew ? 1 : 0)},
                        {"renewed", renew}};
}

// Returns an error only when the query cannot be built or run. A failure on one invitation is
// skipped or logged, so it does not hold up the others.
Status Invitations::sweep_organisation(const std::string& org_id, std::int64_t now) {
  ASSIGN_OR_RETURN(auto query,
                   store::collection_query(invitations_path(org_id),
                                           {{{"status"}, store::Filter::Op::kEqual, "pending"}}));
  ASSIGN_OR_RETURN(auto pending, admin_.store().query(query));
  for (const auto& invitation : pending) {
    const auto& data = data_or_empty(invitation);
    const std::string id(invitation.id());
    if (is_expired(data, now)) {
      codes_.revoke_matching(kInvitationCodeKind, "invitationId", id);
      // If the document changed since the query, this write is refused and the next sweep judges
      // the new state.
      auto written = std::move(store::WriteBatch()
                                   .update(invitation.path, {{{"status"}, "expired"}})
                                   .unless_changed_since(invitation))
                         .commit(admin_.store());
      if (!written.ok())
        spdlog::warn("invitation {} not expired: {}", invitation.path, written.message());
      continue;
    }
    const auto created_at = store::seconds_of(&data, "createdAt");
    const std::size_t sent = list_size(data, "remindersSent");
    // `sent` picks the delay: with 0 sent the invitation must be 2 days old, with 1 sent 5 days,
    // and with 2 there is nothing left. The size test has to stay before the lookup, as it keeps
    // the index inside the array.
    if (!created_at || sent >= std::size(kReminderDelays) ||
        now - *created_at < kReminderDelays[sent]) {
      continue;
    }
    // Recorded before the mail is queued: a crash between the two skips one reminder rather
    // than sending it twice.
    auto written =
        std::move(store::WriteBatch()
                      .update(invitation.path,
                              {{{"remindersSent"},
                                appended(data, "remindersSent", store::time_value(now))}})
                      .unless_changed_since(invitation))
            .commit(admin_.store());
    if (!written.ok()) continue;
    // An invitation without a date does not expire by date, so its code is given a full lifetime
    // from now.
    const auto expires_at = store::seconds_of(&data, "expiresAt");
    auto mailed =
        send_mail(org_id, id, data, expires_at.value_or(now + kInvitationLifetime), "", true);
    if (!mailed.ok()) spdlog::warn("invitation reminder not queued for {}", invitation.path);
  }
  return Status::Ok();
}

Status Invitations::sweep() {
  ASSIGN_OR_RETURN(auto query, store::collection_query("orgs"));
  ASSIGN_OR_RETURN(auto orgs, admin_.store().query(query));
  // Read once, so that all organisations are judged at the same instant however long the run
  // takes.
  const std::int64_t now = clock_();
  for (const auto& org : orgs) {
    // Stops at the first organisation whose invitations cannot be queried; those after it wait for
    // the next run.
    if (auto swept = sweep_organisation(std::string(org.id()), now); !swept.ok()) return swept;
  }
  return Status::Ok();
}

void Invitations::register_callables(CallableRegistry& registry) {
  registry.add("resendInvitation", Access::kSignedIn,
               [this](const CallContext& context, const nlohmann::json& data) {
                 // Dereferenced without a check, relying on `kSignedIn` to let in only calls that
                 // have a caller. The handler captures `this`, so the object must outlive the
                 // registry's use of it.
                 const auto& caller = *context.caller;
                 return resend(caller.uid, caller.org_id.value_or(""), data);
               });
}

void Invitations::register_jobs(jobs::Scheduler& scheduler) {
  // Runs hourly, so a stored status can lag behind its date; is_expired covers that gap for
  // summary, accept and resend.
  scheduler.every("invitations.sweep", 3600, [this](const nlohmann::json&) { return sweep(); });
}

}  // namespace quorvel::functions
