// Password reset by e-mail: a request queues a mail with a single-use link valid one hour; the
// link's page sets the new password, which ends every session of the account.
#pragma once

#include "auth/account_store.h"
#include "auth/action_codes.h"
#include "auth/rate_limiter.h"
#include "common/status.h"
#include "mail/outbox.h"

#include <functional>
#include <string>
#include <string_view>

namespace quorvel::auth {

inline constexpr std::int64_t kResetLinkLifetime = 3600;
inline constexpr std::string_view kResetCodeKind = "reset-password";

class PasswordReset {
 public:
  PasswordReset(AccountStore& accounts, ActionCodes& codes, RateLimiter& limiter,
                mail::Outbox& outbox, std::function<void()> mail_queued, std::string public_url);

  // Queues the reset mail when the address belongs to an enabled account and neither the
  // address (3 an hour) nor the client (20 an hour) is throttled. Says nothing about which
  // happened: the caller always answers success.
  void request(std::string_view email, std::string_view client_address);
  // The account address a valid code resets, for the page; nothing when the code is not valid.
  [[nodiscard]] std::optional<std::string> email_for(std::string_view code) const;
  // Sets the password and uses the code. Errors: invalid-argument (rules, mismatch),
  // failed-precondition (code used, unknown or expired).
  Status complete(std::string_view code, std::string_view password, std::string_view confirm);

 private:
  AccountStore& accounts_;
  ActionCodes& codes_;
  RateLimiter& limiter_;
  mail::Outbox& outbox_;
  std::function<void()> mail_queued_;
  std::string public_url_;
};

}  // namespace quorvel::auth
