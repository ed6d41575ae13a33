/*
 * Renders a mail as MIME text: headers first, then either one plain text body or a text and an
 * HTML alternative. Bodies are base64, which keeps UTF-8 intact and lines short.
 */
#include "mail/mail_message.h"

#include "common/base64url.h"

#include <sodium.h>

#include <ctime>

namespace quorvel::mail {

namespace {

std::string base64(std::string_view bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  // libsodium's length includes the terminating NUL, which is dropped here.
  out.pop_back();
  return out;
}

// Base64 cut in lines of 76 characters, as MIME asks.
std::string wrapped_base64(std::string_view bytes) {
  const std::string encoded = base64(bytes);
  std::string out;
  for (std::size_t i = 0; i < encoded.size(); i += 76) out += encoded.substr(i, 76) + "\r\n";
  return out;
}

std::string header_value(std::string_view value) {
  std::string out;
  for (const char c : value) {
    // A line break would end the header and turn the rest of the value into another line.
    if (c != '\r' && c != '\n') out.push_back(c);
  }
  return out;
}

std::string encoded_word(std::string_view text) {
  bool plain = true;
  for (const char c : text) plain = plain && static_cast<unsigned char>(c) < 0x80;
  if (plain) return header_value(text);
  // "Été" becomes "=?UTF-8?B?w4l0w6k=?=".
  return "=?UTF-8?B?" + base64(header_value(text)) + "?=";
}

std::string rfc2822_date(std::int64_t seconds) {
  const std::time_t time = seconds;
  std::tm utc{};
  gmtime_r(&time, &utc);
  char buffer[64];
  (void)std::strftime(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S +0000", &utc);
  return buffer;
}

}  // namespace

std::string render_eml(const MailMessage& message, const std::string& from, std::int64_t date,
                       const std::string& message_id) {
  std::string out;
  out += "From: " + header_value(from) + "\r\n";
  out += "To: " + header_value(message.to) + "\r\n";
  out += "Subject: " + encoded_word(message.subject) + "\r\n";
  out += "Date: " + rfc2822_date(date) + "\r\n";
  out += "Message-ID: <" + header_value(message_id) + ">\r\n";
  out += "MIME-Version: 1.0\r\n";
  if (message.html.empty()) {
    out += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    out += wrapped_base64(message.text);
    return out;
  }
  // Standard base64 has no "-", so a boundary line cannot appear inside a part.
  const std::string boundary = "quorvel-" + random_token(12);
  out += "Content-Type: multipart/alternative; boundary=\"" + boundary + "\"\r\n\r\n";
  // Text comes before HTML because readers of multipart/alternative prefer the last part they can
  // show.
  out += "--" + boundary + "\r\n";
  out += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  out += wrapped_base64(message.text);
  out += "--" + boundary + "\r\n";
  out += "Content-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  out += wrapped_base64(message.html);
  // The two dashes after the boundary mark the end of the last part.
  out += "--" + boundary + "--\r\n";
  return out;
}

}  // namespace quorvel::mail
