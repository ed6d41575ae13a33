// Password hashing with Argon2id (libsodium's interactive limits) and the rules for new passwords.
#pragma once

#include "common/status.h"

#include <string>
#include <string_view>

namespace quorvel::auth {

inline constexpr std::size_t kMinPasswordLength = 8;
inline constexpr std::size_t kMaxPasswordBytes = 1024;

// Encoded Argon2id hash (libsodium's "$argon2id$..." string, salt included).
Result<std::string> hash_password(std::string_view password);
bool verify_password(std::string_view encoded_hash, std::string_view password);
// Spends the same time as a verification, for addresses without an account.
void verify_against_dummy(std::string_view password);

// A new password: at least 8 characters (counted as Unicode code points), at most 1024 bytes.
Status check_new_password(std::string_view password);

}  // namespace quorvel::auth
