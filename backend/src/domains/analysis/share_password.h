// The password of a shared report: six characters drawn uniformly from 32 that cannot be mistaken
// for one another (no I, O, 0 or 1), with the operating system's secure random source. The public
// page sends the SHA-256 of the password in lower-case hexadecimal; the server keeps only a salted
// Argon2id hash of that, in a document no client may read.
#pragma once

#include <string>
#include <string_view>

namespace quorvel::functions::analysis {

inline constexpr std::string_view kShareAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
inline constexpr std::size_t kSharePasswordLength = 6;

std::string draw_share_password();

// Lower-case hexadecimal SHA-256 of the text's bytes.
std::string sha256_hex(std::string_view text);

// 64 lower-case hexadecimal digits.
bool is_sha256_hex(std::string_view text);

}  // namespace quorvel::functions::analysis
