/*
 * Draws share passwords and handles their digest form: share_report hashes the sha256_hex of a
 * drawn password, and verify_password uses is_sha256_hex to vet what the public page sends.
 */
#include "domains/analysis/share_password.h"

#include <sodium.h>

#include <array>

namespace quorvel::functions::analysis {

std::string draw_share_password() {
  std::string password(kSharePasswordLength, ' ');
  for (char& c : password) {
    // Yields an index from 0 to 31 without the bias of a plain modulo.
    c = kShareAlphabet[randombytes_uniform(static_cast<std::uint32_t>(kShareAlphabet.size()))];
  }
  return password;
}

std::string sha256_hex(std::string_view text) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(text.data()),
                     text.size());
  // One extra byte for the terminating zero sodium_bin2hex writes: 65 for 64 digits.
  std::array<char, (crypto_hash_sha256_BYTES * 2) + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  return {hex.data(), crypto_hash_sha256_BYTES * 2};
}

bool is_sha256_hex(std::string_view text) {
  if (text.size() != crypto_hash_sha256_BYTES * 2) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace quorvel::functions::analysis
