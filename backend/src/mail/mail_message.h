// An e-mail as the server sends it: one recipient, a subject, a plain-text body and an optional
// HTML alternative.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel::mail {

struct MailMessage {
  std::string to;
  std::string subject;
  std::string text;
  std::string html;  // empty: text only
};

// Renders the message as RFC 5322 text (UTF-8, base64 bodies, encoded subject) with the given
// sender, date (epoch seconds) and Message-ID. Header values are stripped of line breaks.
std::string render_eml(const MailMessage& message, const std::string& from, std::int64_t date,
                       const std::string& message_id);

}  // namespace quorvel::mail
