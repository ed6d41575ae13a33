/*
 * Decides by scheme prefix alone whether an address may leave the program; the rest is not parsed.
 */
#include "core/url_scope.h"

#include <array>

namespace quorvel::host {
namespace {

// Only `text` is folded to lower case, so `prefix` must already be lower case.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool IsOpenableUrl(std::string_view url) {
  constexpr std::array<std::string_view, 4> kPrefixes{"mailto:", "tel:", "http://", "https://"};
  for (std::string_view prefix : kPrefixes) {
    // An address must carry something after its scheme.
    if (StartsWithIgnoringCase(url, prefix) && url.size() > prefix.size()) return true;
  }
  return false;
}

}  // namespace quorvel::host
