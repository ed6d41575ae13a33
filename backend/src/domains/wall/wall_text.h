// Texts of the wall (posts and comments): plain text with tokens, at most 140 characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::domains::wall {

inline constexpr std::size_t kMaxContentLength = 140;

// Unicode characters in valid UTF-8 text.
std::size_t character_count(std::string_view text);
// True when the text has no white space at either end.
bool is_trimmed(std::string_view text);
// True when the text holds no control character other than a line break.
bool has_only_printable(std::string_view text);
// Trimmed, printable and at most kMaxContentLength characters (empty is allowed here).
bool is_valid_content(std::string_view text);

// The mentions a text carries. Tokens end at white space; a person is "@First_Last", a service
// "@service_Sales_Team"; underscores stand for spaces, and punctuation right after a token
// ("@Léa_Martin,") is not part of the name.
struct Mentions {
  std::vector<std::string> people;    // display names, spaces restored
  std::vector<std::string> services;  // service names, spaces restored
};
Mentions mentions_in(std::string_view text);

}  // namespace quorvel::domains::wall
