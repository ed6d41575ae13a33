#include "domains/people/invitations.h"

#include "auth/email_address.h"
#include "auth/password.h"
#include "mail/templates.h"

#include <spdlog/spdlog.h>

namespace quorvel::functions {

namespace {

std::string invitations_path(const std::string& org_id) {
  return "orgs/" + org_id + "/invitations";
}

std::string text_field(const nlohmann::json& data, const char* name) {
  const auto it = data.find(name);
  return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::size_t list_size(const nlohmann::json& data, const char* name) {
  const auto it = data.find(name);
  return it != data.end() && it->is_array() ? it->size() : 0;
}

nlohmann::json appended(const nlohmann::json& data, const char* name, nlohmann::json element) {
  auto list = data.contains(name) && data[name].is_array() ? data[name] : nlohmann::json::array();
  list.push_back(std::move(element));
  return list;
}

// Expired when the sweep said so, or when its date has passed before the sweep ran.
bool is_expired(const nlohmann::json& invitation, std::int64_t now) {
  if (text_field(invitation, "status") == "expired") return true;
  const auto expires_at = timestamp_seconds(invitation.value("expiresAt", nlohmann::json()));
  return expires_at && *expires_at <= now;
}

}  // namespace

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

std::string Invitations::organisation_name(const std::string& org_id) const {
  auto org = admin_.documents().get("orgs/" + org_id);
  if (!org.ok() || !org.value()) return {};
  return text_field(*org.value(), "name");
}

Status Invitations::send_mail(const std::string& org_id, const std::string& invitation_id,
                              const nlohmann::json& invitation, std::int64_t expires_at,
                              const std::string& custom_message, bool is_reminder) {
  const std::int64_t now = clock_();
  const std::string code =
      codes_.issue(kInvitationCodeKind, {{"orgId", org_id}, {"invitationId", invitation_id}}, now,
                   std::max<std::int64_t>(expires_at - now, 60));
  mail::InvitationMailContent content{text_field(invitation, "email"),
                                      text_field(invitation, "firstName"),
                                      organisation_name(org_id),
                                      public_url_ + "/auth/accept-invitation?code=" + code,
                                      custom_message,
                                      is_reminder};
  try {
    outbox_.enqueue(mail::invitation_mail(content), now);
  } catch (const std::exception& failure) {
    spdlog::error("invitation mail not queued: {}", failure.what());
    return Status{Code::kInternal, "L'envoi du mail a échoué, réessaie dans un instant."};
  }
  if (mail_queued_) mail_queued_();
  return Status::Ok();
}

Result<std::string> Invitations::invite(const std::string& org_id, const InvitationSpec& spec) {
  auto email = auth::normalize_email(spec.email);
  if (!email)
    return Status{Code::kInvalidArgument, "Adresse email invalide.", {{"field", "email"}}};
  if (accounts_.find_by_email(*email)) {
    return Status{Code::kAlreadyExists, "Cette adresse a déjà un compte."};
  }
  auto org = admin_.documents().get("orgs/" + org_id);
  if (!org.ok()) return org.status();
  if (!org.value()) return Status{Code::kNotFound, "Organisation " + org_id + " introuvable."};

  const std::int64_t now = clock_();
  const std::string id = store::generate_id();
  nlohmann::json invitation = {{"email", *email},
                               {"firstName", spec.first_name},
                               {"lastName", spec.last_name},
                               {"status", "pending"},
                               {"expiresAt", timestamp_value(now + kInvitationLifetime)},
                               {"createdAt", timestamp_value(now)},
                               {"remindersSent", nlohmann::json::array()},
                               {"manualRemindersSent", nlohmann::json::array()},
                               {"renewCount", 0},
                               {"role", spec.role},
                               {"isManager", spec.is_manager}};
  if (spec.primary_service_id) invitation["primaryServiceId"] = *spec.primary_service_id;
  if (spec.team_id) invitation["teamId"] = *spec.team_id;
  auto written = admin_.documents().commit(
      nlohmann::json::array({create_write(invitations_path(org_id) + "/" + id, invitation)}));
  if (!written.ok()) return written;
  auto mailed = send_mail(org_id, id, invitation, now + kInvitationLifetime, "", false);
  if (!mailed.ok()) return mailed;
  return id;
}

Status Invitations::reject(const std::string& org_id, const std::string& invitation_id) {
  const std::string path = invitations_path(org_id) + "/" + invitation_id;
  auto invitation = admin_.documents().read(path);
  if (!invitation.ok()) return invitation.status();
  if (!invitation.value()) return Status{Code::kNotFound, "Cette invitation n'existe plus."};
  codes_.revoke_matching(kInvitationCodeKind, "invitationId", invitation_id);
  return admin_.documents().commit(nlohmann::json::array(
      {unchanged_since(update_write(path, {{"status", "rejected"}}), *invitation.value())}));
}

std::optional<auth::InvitationSummary> Invitations::summary(std::string_view code) const {
  auto payload = codes_.peek(kInvitationCodeKind, code, clock_());
  if (!payload) return std::nullopt;
  const std::string org_id = payload->value("orgId", "");
  auto invitation =
      admin_.documents().get(invitations_path(org_id) + "/" + payload->value("invitationId", ""));
  if (!invitation.ok() || !invitation.value()) return std::nullopt;
  const auto& data = *invitation.value();
  if (text_field(data, "status") != "pending" || is_expired(data, clock_())) return std::nullopt;
  return auth::InvitationSummary{text_field(data, "email"), text_field(data, "firstName"),
                                 organisation_name(org_id)};
}

Status Invitations::accept(std::string_view code, std::string_view password) {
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
  auto invitation = admin_.documents().read(path);
  if (!invitation.ok()) return invitation.status();
  if (!invitation.value()) return unusable();
  const auto& data = invitation.value()->data;
  if (text_field(data, "status") != "pending" || is_expired(data, clock_())) return unusable();

  MemberSpec member;
  member.email = text_field(data, "email");
  member.password = std::string(password);
  member.first_name = text_field(data, "firstName");
  member.last_name = text_field(data, "lastName");
  member.role = data.value("role", std::string(kRoleMember));
  member.is_manager = data.value("isManager", false);
  if (data.contains("primaryServiceId")) member.primary_service_id = data["primaryServiceId"];
  if (data.contains("teamId")) member.team_id = data["teamId"];
  // The address is unique among accounts, so of two racing acceptances one creates the member.
  auto uid = admin_.add_member(org_id, member);
  if (!uid.ok()) {
    if (uid.status().code() == Code::kAlreadyExists) {
      return Status{Code::kAlreadyExists,
                    "Un compte existe déjà pour cette adresse. Connecte-toi."};
    }
    return uid.status();
  }
  codes_.revoke_matching(kInvitationCodeKind, "invitationId", invitation_id);
  return admin_.documents().commit(nlohmann::json::array({update_write(
      path, {{"status", "accepted"}, {"acceptedAt", server_timestamp()}, {"uid", uid.value()}})}));
}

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
  auto profile = admin_.documents().get("orgs/" + org_id.value() + "/users/" + caller_uid);
  if (!profile.ok()) return profile.status();
  if (!profile.value() || profile.value()->value("isActive", false) != true) return not_member;
  auto org = admin_.documents().get("orgs/" + org_id.value());
  if (!org.ok()) return org.status();
  if (org.value() && org.value()->contains("isActive") && org.value()->at("isActive") == false) {
    return Status{Code::kPermissionDenied,
                  "Organisation suspendue : l'accès est en pause.",
                  {{"reason", "organisation-suspended"}}};
  }

  const std::string path = invitations_path(org_id.value()) + "/" + invitation_id.value();
  auto read = admin_.documents().read(path);
  if (!read.ok()) return read.status();
  if (!read.value()) return Status{Code::kNotFound, "Cette invitation n'existe plus."};
  const auto& invitation = read.value()->data;
  const std::string status = text_field(invitation, "status");
  if (status != "pending" && status != "expired") {
    return Status{Code::kFailedPrecondition, "Cette invitation ne peut plus être relancée."};
  }
  const std::int64_t now = clock_();
  const auto& manual = invitation.value("manualRemindersSent", nlohmann::json::array());
  if (manual.is_array() && !manual.empty()) {
    const auto last = timestamp_seconds(manual.back().value("sentAt", nlohmann::json()));
    if (last && now - *last < kManualReminderPeriod) {
      return Status{Code::kResourceExhausted,
                    "Tu as déjà relancé cette personne récemment. Réessaie demain."};
    }
  }

  const bool renew = is_expired(invitation, now);
  std::int64_t expires_at =
      timestamp_seconds(invitation.value("expiresAt", nlohmann::json())).value_or(now);
  std::vector<std::pair<std::string, nlohmann::json>> fields = {
      {"manualRemindersSent", appended(invitation, "manualRemindersSent",
                                       {{"sentAt", timestamp_value(now)}, {"by", caller_uid}})}};
  if (renew) {
    expires_at = now + kInvitationLifetime;
    fields.emplace_back("status", "pending");
    fields.emplace_back("expiresAt", timestamp_value(expires_at));
    fields.emplace_back("renewCount", invitation.value("renewCount", 0) + 1);
    codes_.revoke_matching(kInvitationCodeKind, "invitationId", invitation_id.value());
  }
  // Two members re-sending at once: the second finds the invitation changed and is told to wait.
  auto written = admin_.documents().commit(
      nlohmann::json::array({unchanged_since(update_write(path, fields), *read.value())}));
  if (!written.ok()) {
    if (written.code() == Code::kFailedPrecondition) {
      return Status{Code::kResourceExhausted,
                    "Tu as déjà relancé cette personne récemment. Réessaie demain."};
    }
    return written;
  }
  auto mailed = send_mail(org_id.value(), invitation_id.value(), invitation, expires_at,
                          message.value().value_or(""), !renew);
  if (!mailed.ok()) return mailed;
  return nlohmann::json{{"status", "pending"},
                        {"expiresAt", timestamp_value(expires_at)},
                        {"renewCount", invitation.value("renewCount", 0) + (renew ? 1 : 0)},
                        {"renewed", renew}};
}

Status Invitations::sweep_organisation(const std::string& org_id, std::int64_t now) {
  auto pending = admin_.documents().query(
      {{"collection", invitations_path(org_id)},
       {"where", {{{"field", {"status"}}, {"op", "=="}, {"value", "pending"}}}}});
  if (!pending.ok()) return pending.status();
  for (const auto& invitation : pending.value()) {
    const auto& data = invitation.data;
    if (is_expired(data, now)) {
      codes_.revoke_matching(kInvitationCodeKind, "invitationId", invitation.id);
      auto written = admin_.documents().commit(nlohmann::json::array(
          {unchanged_since(update_write(invitation.path, {{"status", "expired"}}), invitation)}));
      if (!written.ok())
        spdlog::warn("invitation {} not expired: {}", invitation.path, written.message());
      continue;
    }
    const auto created_at = timestamp_seconds(data.value("createdAt", nlohmann::json()));
    const std::size_t sent = list_size(data, "remindersSent");
    if (!created_at || sent >= std::size(kReminderDelays) ||
        now - *created_at < kReminderDelays[sent]) {
      continue;
    }
    // Recorded before the mail is queued: a crash between the two skips one reminder rather
    // than sending it twice.
    auto written = admin_.documents().commit(nlohmann::json::array({unchanged_since(
        update_write(invitation.path,
                     {{"remindersSent", appended(data, "remindersSent", timestamp_value(now))}}),
        invitation)}));
    if (!written.ok()) continue;
    const auto expires_at = timestamp_seconds(data.value("expiresAt", nlohmann::json()));
    auto mailed = send_mail(org_id, invitation.id, data,
                            expires_at.value_or(now + kInvitationLifetime), "", true);
    if (!mailed.ok()) spdlog::warn("invitation reminder not queued for {}", invitation.path);
  }
  return Status::Ok();
}

Status Invitations::sweep() {
  auto orgs = admin_.documents().list("orgs");
  if (!orgs.ok()) return orgs.status();
  const std::int64_t now = clock_();
  for (const auto& org : orgs.value()) {
    if (auto swept = sweep_organisation(org.id, now); !swept.ok()) return swept;
  }
  return Status::Ok();
}

void Invitations::register_callables(CallableRegistry& registry) {
  registry.add("resendInvitation", Access::kSignedIn,
               [this](const CallContext& context, const nlohmann::json& data) {
                 const auto& caller = *context.caller;
                 return resend(caller.uid, caller.org_id.value_or(""), data);
               });
}

void Invitations::register_jobs(jobs::Scheduler& scheduler) {
  scheduler.every("invitations.sweep", 3600, [this](const nlohmann::json&) { return sweep(); });
}

}  // namespace quorvel::functions
