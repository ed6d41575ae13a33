// E-mail addresses as accounts know them: trimmed and lower-cased.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::auth {

// Returns the canonical form of a plausible address (one "@", a non-empty local part, a domain
// with a dot, no spaces or control characters, at most 254 bytes), or nothing.
std::optional<std::string> normalize_email(std::string_view text);

}  // namespace quorvel::auth
