// The two small French pages opened from e-mails: set a new password from a reset link, and
// accept an invitation by choosing a password. Plain HTML forms, no script.
#pragma once

#include "auth/password_reset.h"
#include "common/http_answers.h"
#include "common/status.h"

#include <optional>
#include <string>

namespace quorvel::auth {

struct InvitationSummary {
  std::string email;
  std::string first_name;
  std::string organisation_name;
};

// What the invitation page needs from the invitations service.
class InvitationAcceptor {
 public:
  virtual ~InvitationAcceptor() = default;
  // The pending invitation of a link, or nothing when the link is no longer valid.
  [[nodiscard]] virtual std::optional<InvitationSummary> summary(std::string_view code) const = 0;
  // Creates the account and the member, marks the invitation accepted, uses the code.
  virtual Status accept(std::string_view code, std::string_view password) = 0;
};

class AccountPages {
 public:
  AccountPages(PasswordReset& reset, InvitationAcceptor* invitations)
      : reset_(reset), invitations_(invitations) {}
  void set_invitations(InvitationAcceptor* invitations) { invitations_ = invitations; }

  // Answers /auth/reset-password and /auth/accept-invitation (GET shows, POST submits).
  std::optional<http::Response> answer(const http::Request& request);

 private:
  http::Response reset_page(const http::Request& request);
  http::Response invitation_page(const http::Request& request);

  PasswordReset& reset_;
  InvitationAcceptor* invitations_;
};

// Parses an application/x-www-form-urlencoded body.
std::optional<std::string> form_field(std::string_view body, std::string_view name);

}  // namespace quorvel::auth
