/*
 * Hashes and verifies passwords with libsodium's Argon2id and checks the length of new ones. The
 * encoded hash holds its own salt and cost settings, so verification needs only that string and
 * the password.
 */
#include "auth/password.h"

#include <sodium.h>

#include <mutex>

namespace quorvel::auth {

namespace {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é", two bytes long,
// counts once.
std::size_t code_points(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
  return count;
}

const std::string& dummy_hash() {
  static const std::string hash = [] {
    auto result = hash_password("quorvel-unused-password");
    return result.ok() ? result.value() : std::string();
  }();
  return hash;
}

}  // namespace

Result<std::string> hash_password(std::string_view password) {
  if (sodium_init() < 0) return Status{Code::kInternal, "libsodium indisponible"};
  std::string out(crypto_pwhash_STRBYTES, '\0');
  if (crypto_pwhash_str_alg(out.data(), password.data(), password.size(),
                            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return Status{Code::kInternal, "Le hachage du mot de passe a échoué (mémoire insuffisante)."};
  }
  // libsodium pads the fixed-size buffer with zeros; cutting at the first keeps them out of the
  // stored string.
  out.resize(out.find('\0'));
  return out;
}

bool verify_password(std::string_view encoded_hash, std::string_view password) {
  if (encoded_hash.empty() || password.size() > kMaxPasswordBytes) return false;
  // The copy supplies the terminating NUL that libsodium needs and a string_view may lack.
  const std::string hash(encoded_hash);
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void verify_against_dummy(std::string_view password) {
  (void)verify_password(dummy_hash(), password.substr(0, kMaxPasswordBytes));
}

// The minimum counts characters and the maximum bytes: "éééé" fills 8 bytes but counts as 4 and is
// too short.
Status check_new_password(std::string_view password) {
  if (code_points(password) < kMinPasswordLength) {
    return Status{Code::kInvalidArgument, "Le mot de passe doit contenir au moins 8 caractères."};
  }
  if (password.size() > kMaxPasswordBytes) {
    return Status{Code::kInvalidArgument, "Le mot de passe est trop long."};
  }
  return Status::Ok();
}

}  // namespace quorvel::auth
