/*
 * Checks wall texts and extracts the people and services they mention. is_valid_content combines
 * the checks on ends, control characters and length; mentions_in scans on its own and does not
 * validate. Nothing here keeps state between calls.
 */
#include "domains/wall/wall_text.h"

#include <algorithm>

namespace quorvel::domains::wall {

namespace {

constexpr std::string_view kSpace = " \t\r\n";
constexpr std::string_view kServicePrefix = "@service_";
// More tokens than this in one text are not looked at: a text is 140 characters.
constexpr std::size_t kMaxMentions = 20;

bool is_space(char c) { return kSpace.find(c) != std::string_view::npos; }

std::string spaces_for_underscores(std::string_view name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), '_', ' ');
  return out;
}

// Punctuation that closes a sentence rather than a name.
std::string_view without_trailing_punctuation(std::string_view token) {
  constexpr std::string_view kPunctuation = ".,;:!?)]}\"'";
  while (!token.empty() && kPunctuation.find(token.back()) != std::string_view::npos)
    token.remove_suffix(1);
  return token;
}

void add_unique(std::vector<std::string>& names, std::string name) {
  if (name.empty() || std::find(names.begin(), names.end(), name) != names.end()) return;
  names.push_back(std::move(name));
}

}  // namespace

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "Léa" has 4 bytes but
// counts 3.
std::size_t character_count(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

bool is_trimmed(std::string_view text) {
  return text.empty() || (!is_space(text.front()) && !is_space(text.back()));
}

bool has_only_printable(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up are negative and would count as control characters
    // without this cast.
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\n') || byte == 0x7F;
  });
}

bool is_valid_content(std::string_view text) {
  return is_trimmed(text) && has_only_printable(text) && character_count(text) <= kMaxContentLength;
}

Mentions mentions_in(std::string_view text) {
  Mentions found;
  std::size_t seen = 0;
  std::size_t at = 0;
  while (at < text.size() && seen < kMaxMentions) {
    const std::size_t start = text.find('@', at);
    if (start == std::string_view::npos) break;
    std::size_t end = start;
    while (end < text.size() && !is_space(text[end])) ++end;
    // Moves past the token before any `continue`, so the scan always advances and a second @
    // inside the same word is not looked at.
    at = end;
    // A token starts the text or follows white space ("a@b.fr" mentions nobody).
    if (start > 0 && !is_space(text[start - 1])) continue;
    const auto token = without_trailing_punctuation(text.substr(start, end - start));
    ++seen;
    // The prefix is tested first because a service token also starts with @:
    // "@service_Sales_Team," gives the service "Sales Team". A bare "@" leaves an empty name,
    // which add_unique drops.
    if (token.starts_with(kServicePrefix)) {
      add_unique(found.services, spaces_for_underscores(token.substr(kServicePrefix.size())));
    } else {
      add_unique(found.people, spaces_for_underscores(token.substr(1)));
    }
  }
  return found;
}

}  // namespace quorvel::domains::wall
