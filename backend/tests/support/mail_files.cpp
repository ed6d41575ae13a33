/*
 * Finds and takes apart the .eml files in the mail folder under a data directory. The waiting
 * functions poll through mails_in until their condition holds or the tries run out, then list the
 * folder afresh. A path from that list can go to text_part, and the decoded text to link_code.
 */
#include "support/mail_files.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace quorvel::testing {

std::string text_part(const fs::path& eml) {
  std::ifstream in(eml);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string raw = buffer.str();
  const std::string marker = "Content-Transfer-Encoding: base64\r\n\r\n";
  auto start = raw.find(marker);
  if (start == std::string::npos) return {};
  start += marker.size();
  // A dash is not in the standard base64 alphabet, so the first "--" lies past the encoded text.
  const auto end = raw.find("--", start);
  std::string encoded;
  for (const char c : raw.substr(start, end - start)) {
    // The decoder is given no characters to ignore, so line breaks must go first.
    if (c != '\r' && c != '\n') encoded.push_back(c);
  }
  std::string decoded(encoded.size(), '\0');
  size_t length = 0;
  sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(),
                    encoded.data(), encoded.size(), nullptr, &length, nullptr,
                    sodium_base64_VARIANT_ORIGINAL);
  decoded.resize(length);
  return decoded;
}

std::vector<fs::path> mails_in(const fs::path& data_dir) {
  std::vector<fs::path> out;
  if (!fs::exists(data_dir / "mail")) return out;
  for (const auto& entry : fs::directory_iterator(data_dir / "mail")) {
    if (entry.path().extension() == ".eml") out.push_back(entry.path());
  }
  // directory_iterator promises no order; sorting by path makes the result repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<fs::path> wait_for_mails(const fs::path& data_dir, std::size_t count) {
  for (int i = 0; i < 100 && mails_in(data_dir).size() < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // After a timeout this can hold fewer than count mails, so callers check the size.
  return mails_in(data_dir);
}

std::vector<fs::path> wait_for_mail_to(const fs::path& data_dir, const std::string& address) {
  const auto addressed = [&] {
    for (const auto& eml : mails_in(data_dir)) {
      std::ifstream in(eml);
      // getline keeps the \r of a CRLF line, so a lone \r is the blank line that ends the headers.
      for (std::string line; std::getline(in, line) && line != "\r";) {
        if (line.rfind("To: ", 0) == 0 && line.find(address) != std::string::npos) return true;
      }
    }
    return false;
  };
  for (int i = 0; i < 100 && !addressed(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return mails_in(data_dir);
}

std::string link_code(const std::string& text, const std::string& prefix) {
  const auto at = text.find(prefix + "?code=");
  if (at == std::string::npos) return {};
  // The 6 is the length of "?code=". With prefix "app/join" and text "app/join?code=ab12 now",
  // start is 0 + 8 + 6 = 14 and the space at 18 ends "ab12".
  const auto start = at + prefix.size() + 6;
  return text.substr(start, text.find_first_of(" \r\n", start) - start);
}

}  // namespace quorvel::testing
