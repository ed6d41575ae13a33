// Reads the mail the server writes as .eml files when no SMTP server is configured.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quorvel::testing {

// The decoded text part of an .eml written by the server.
std::string text_part(const std::filesystem::path& eml);
// The .eml files of the data folder, oldest first.
std::vector<std::filesystem::path> mails_in(const std::filesystem::path& data_dir);
// Waits up to 5 s for at least `count` mails.
std::vector<std::filesystem::path> wait_for_mails(const std::filesystem::path& data_dir,
                                                  std::size_t count);
// Waits up to 5 s for a mail to `address`, then returns every mail. Mail leaves the outbox in the
// order it was queued, so every mail queued before that one is among them.
std::vector<std::filesystem::path> wait_for_mail_to(const std::filesystem::path& data_dir,
                                                    const std::string& address);
// The value of `code=` in the first link of `text` that contains `prefix`.
std::string link_code(const std::string& text, const std::string& prefix);

}  // namespace quorvel::testing
