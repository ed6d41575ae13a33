// Where mail goes: an SMTP server (libcurl) when one is configured, else .eml files in the data
// folder (development, demos, tests).
#pragma once

#include "common/status.h"
#include "mail/mail_message.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quorvel::mail {

struct SmtpSettings {
  std::string url;  // smtp://host:587 (STARTTLS) or smtps://host:465
  std::string user;
  std::string password;          // never logged
  bool allow_plaintext = false;  // only for a relay on a trusted network (QUORVEL_SMTP_TLS=off)
};

struct MailSettings {
  std::string from = "Quorvel <no-reply@quorvel.local>";
  std::optional<SmtpSettings> smtp;
  std::filesystem::path eml_folder;  // used when smtp is absent
};

class Transport {
 public:
  virtual ~Transport() = default;
  // Delivers one rendered message. `id` names the message; delivering the same id again is safe.
  virtual Status deliver(std::int64_t id, const MailMessage& message, const std::string& eml) = 0;
};

std::unique_ptr<Transport> make_transport(const MailSettings& settings);

// The bare address of a "Name <address>" sender.
std::string envelope_address(const std::string& from);

}  // namespace quorvel::mail
