/*
 * Sorts the command line into flags and at most one deep link, which must pass a check of its
 * scheme and characters.
 */
#include "core/launch_args.h"

#include <cctype>

#include "core/app_identity.h"

namespace quorvel::host {

bool IsUrlWithScheme(const std::string& text, const std::string& scheme) {
  size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." )
  if (std::isalpha(static_cast<unsigned char>(text[0])) == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    // The character functions are undefined for negative values, which a plain `char` can hold,
    // hence the cast.
    auto c = static_cast<unsigned char>(text[i]);
    if (std::isalnum(c) == 0 && c != '+' && c != '-' && c != '.') return false;
  }
  // Covers the whole text, not just the scheme; bytes from 0x80 up pass.
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7f) return false;
  }
  // Equal lengths keep the index below within `scheme`.
  if (colon != scheme.size()) return false;
  for (size_t i = 0; i < colon; ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(scheme[i]))) {
      return false;
    }
  }
  return true;
}

LaunchOptions ParseLaunchArgs(const std::vector<std::string>& args) {
  LaunchOptions options;
  std::vector<std::string> rest;
  for (const auto& arg : args) {
    if (arg == "--dev") {
      options.dev = true;
    } else if (arg == "--automation") {
      options.automation = true;
    } else {
      rest.push_back(arg);
    }
  }
  // Flags may stand anywhere, but a second other argument means no link, even beside a valid one.
  if (rest.size() == 1 && IsUrlWithScheme(rest[0], kDeepLinkScheme)) {
    options.deep_link = rest[0];
  }
  return options;
}

}  // namespace quorvel::host
