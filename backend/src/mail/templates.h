// The French e-mails the server sends.
#pragma once

#include "mail/mail_message.h"

#include <optional>
#include <string>

namespace quorvel::mail {

MailMessage password_reset_mail(const std::string& to, const std::string& link);

struct InvitationMailContent {
  std::string to;
  std::string first_name;         // may be empty
  std::string organisation_name;  // may be empty
  std::string link;
  std::string custom_message;  // may be empty; from the member who re-sent it
  bool is_reminder = false;
};
MailMessage invitation_mail(const InvitationMailContent& content);

// Escapes text for HTML element content and attribute values.
std::string html_escape(std::string_view text);

}  // namespace quorvel::mail
