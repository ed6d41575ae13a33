// Base64url without padding (RFC 4648 §5), as JSON Web Tokens use it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

std::string base64url_encode(std::string_view bytes);
// Returns nothing when the text holds a character outside the alphabet or a bad length.
std::optional<std::string> base64url_decode(std::string_view text);

// `bytes` random bytes from the system's secure source, base64url-encoded.
std::string random_token(std::size_t bytes);

// SHA-256 of the text, lower-case hex.
std::string sha256_hex(std::string_view text);

// Compares two strings in time that depends only on their lengths.
bool constant_time_equal(std::string_view a, std::string_view b);

}  // namespace quorvel
