// Invitations to join an organisation: created by an administrator, accepted from the e-mailed
// link (which creates the member), reminded automatically, expired after their lifetime, and
// re-sent by members through the `resendInvitation` callable.
#pragma once

#include "auth/account_pages.h"
#include "auth/action_codes.h"
#include "domains/people/organisation_admin.h"
#include "functions/callables.h"
#include "jobs/scheduler.h"
#include "mail/outbox.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quorvel::functions {

inline constexpr std::int64_t kInvitationLifetime = std::int64_t{7} * 24 * 3600;
// Automatic reminders, counted from the invitation's creation.
inline constexpr std::int64_t kReminderDelays[] = {std::int64_t{2} * 24 * 3600,
                                                   std::int64_t{5} * 24 * 3600};
// A member may re-send one invitation at most once in this period.
inline constexpr std::int64_t kManualReminderPeriod = std::int64_t{24} * 3600;
inline constexpr std::size_t kCustomMessageMax = 280;
inline constexpr std::string_view kInvitationCodeKind = "invitation";

struct InvitationSpec {
  std::string email;
  std::string first_name;
  std::string last_name;
  std::string role = kRoleMember;
  bool is_manager = false;
  std::optional<std::string> primary_service_id;
  std::optional<std::string> team_id;
};

class Invitations : public auth::InvitationAcceptor {
 public:
  Invitations(OrganisationAdmin& admin, auth::AccountStore& accounts, auth::ActionCodes& codes,
              mail::Outbox& outbox, std::function<void()> mail_queued, std::string public_url,
              std::function<std::int64_t()> clock);

  // Creates a pending invitation and mails its link; returns its id.
  Result<std::string> invite(const std::string& org_id, const InvitationSpec& spec);
  // Marks an invitation rejected (it can no longer be accepted or re-sent).
  Status reject(const std::string& org_id, const std::string& invitation_id);

  // InvitationAcceptor: the pages of the link.
  [[nodiscard]] std::optional<auth::InvitationSummary> summary(
      std::string_view code) const override;
  Status accept(std::string_view code, std::string_view password) override;

  // resendInvitation {orgId, invitationId, customMessage?} on behalf of `caller_uid`.
  Result<nlohmann::json> resend(const std::string& caller_uid, const std::string& caller_org,
                                const nlohmann::json& data);

  // The hourly sweep: expires invitations past their date and sends the automatic reminders.
  Status sweep();

  void register_callables(CallableRegistry& registry);
  void register_jobs(jobs::Scheduler& scheduler);

 private:
  // Issues a fresh link for the invitation and queues its mail.
  Status send_mail(const std::string& org_id, const std::string& invitation_id,
                   const store::Map& invitation, std::int64_t expires_at,
                   const std::string& custom_message, bool is_reminder);
  Status sweep_organisation(const std::string& org_id, std::int64_t now);
  [[nodiscard]] std::string organisation_name(const std::string& org_id) const;

  OrganisationAdmin& admin_;
  auth::AccountStore& accounts_;
  auth::ActionCodes& codes_;
  mail::Outbox& outbox_;
  std::function<void()> mail_queued_;
  std::string public_url_;
  std::function<std::int64_t()> clock_;
};

}  // namespace quorvel::functions
