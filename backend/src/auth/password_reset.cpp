/*
 * Runs both halves of a reset through two shared stores, the rate limiter and the action codes. A
 * request passes the throttle, is recorded, and only then looks up the account, issues a code and
 * queues the mail. Completion peeks at the code, checks the new password, and consumes the code
 * just before the change.
 */
#include "auth/password_reset.h"

#include "auth/email_address.h"
#include "auth/password.h"
#include "common/clock.h"
#include "mail/templates.h"

namespace quorvel::auth {

namespace {
constexpr RateRule kPerAddress{3600, 3};
constexpr RateRule kPerClient{3600, 20};

Status link_no_longer_valid() {
  return Status{Code::kFailedPrecondition, "Ce lien n'est plus valide. Demandez-en un nouveau."};
}
}  // namespace

PasswordReset::PasswordReset(AccountStore& accounts, ActionCodes& codes, RateLimiter& limiter,
                             mail::Outbox& outbox, std::function<void()> mail_queued,
                             std::string public_url)
    : accounts_(accounts),
      codes_(codes),
      limiter_(limiter),
      outbox_(outbox),
      mail_queued_(std::move(mail_queued)),
      public_url_(std::move(public_url)) {}

void PasswordReset::request(std::string_view email, std::string_view client_address) {
  const auto normalized = normalize_email(email);
  if (!normalized) return;
  const auto now = epoch_seconds();
  const std::string address_key = "reset:account:" + *normalized;
  const std::string client_key = "reset:client:" + std::string(client_address);
  // Both limits are tested before either is recorded, so a refused request adds no event and does
  // not prolong the block. With three events in the past hour, a fourth request for the address
  // stops here.
  if (limiter_.is_limited(address_key, kPerAddress, now) ||
      (!client_address.empty() && limiter_.is_limited(client_key, kPerClient, now))) {
    return;
  }
  // Recorded before the account lookup, so addresses without an account use up the quota too.
  limiter_.record(address_key, now);
  if (!client_address.empty()) limiter_.record(client_key, now);
  const auto account = accounts_.find_by_email(*normalized);
  if (!account || account->disabled) return;
  const auto code = codes_.issue(kResetCodeKind, {{"uid", account->uid}}, now, kResetLinkLifetime);
  outbox_.enqueue(
      mail::password_reset_mail(account->email, public_url_ + "/auth/reset-password?code=" + code),
      now);
  if (mail_queued_) mail_queued_();
}

std::optional<std::string> PasswordReset::email_for(std::string_view code) const {
  const auto payload = codes_.peek(kResetCodeKind, code, epoch_seconds());
  if (!payload || !payload->contains("uid")) return std::nullopt;
  const auto account = accounts_.find_by_uid((*payload)["uid"].get<std::string>());
  if (!account || account->disabled) return std::nullopt;
  return account->email;
}

Status PasswordReset::complete(std::string_view code, std::string_view password,
                               std::string_view confirm) {
  // This only peeks: a rejected password or a mismatch below leaves the code usable for another
  // try.
  if (!email_for(code)) return link_no_longer_valid();
  if (auto rule = check_new_password(password); !rule.ok()) return rule;
  if (password != confirm) {
    return Status{Code::kInvalidArgument, "Les deux mots de passe ne correspondent pas."};
  }
  // The code can expire or be used between the peek and this call, so the consumed payload
  // decides, not the earlier check.
  const auto payload = codes_.consume(kResetCodeKind, code, epoch_seconds());
  if (!payload) return link_no_longer_valid();
  auto changed = accounts_.set_password((*payload)["uid"].get<std::string>(), password);
  if (!changed.ok()) return link_no_longer_valid();
  // Any other reset link of the account dies with this one.
  codes_.revoke_matching(kResetCodeKind, "uid", (*payload)["uid"].get<std::string>());
  return Status::Ok();
}

}  // namespace quorvel::auth
