/*
 * Turns a 32-byte seed into an Ed25519 key pair, taking the seed either from text or from a key
 * file. The file path creates the file if needed and then reads it back, so a new key and an
 * existing one pass the same permission check and the same decoding. Buffers that held the seed
 * are wiped once used.
 */
#include "auth/signing_key.h"

#include "common/base64url.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace quorvel::auth {

namespace {

Status key_error(std::string message) { return Status{Code::kInternal, std::move(message)}; }

// Reads exactly 32 bytes from `seed`. The result is deterministic: the same seed gives the same
// pair and the same `key_id`, the first 16 hex digits (8 bytes) of the public key's SHA-256.
SigningKey key_from_seed_bytes(const unsigned char* seed) {
  SigningKey key;
  crypto_sign_seed_keypair(key.public_key.data(), key.secret.data(), seed);
  const std::string public_bytes(reinterpret_cast<const char*>(key.public_key.data()),
                                 key.public_key.size());
  key.key_id = sha256_hex(public_bytes).substr(0, 16);
  return key;
}

// Writes the key seed to a new file that only the owner can read, without ever widening its mode.
Status write_new_key_file(const std::filesystem::path& path, const std::string& text) {
  std::error_code ignored;
  // True only when the folder was created here, so the permissions of an existing folder stay as
  // they are.
  if (std::filesystem::create_directories(path.parent_path(), ignored)) {
    std::filesystem::permissions(path.parent_path(), std::filesystem::perms::owner_all, ignored);
  }
  // O_EXCL makes the call fail when the file already exists, so a key in use is not overwritten.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    return key_error("Impossible de créer la clé de signature " + path.string() + " : " +
                     std::strerror(errno));
  }
  const std::string line = text + "\n";
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  // A partial file is removed, since the next start would find it and try to read it as the key.
  if (!written || !synced) {
    std::filesystem::remove(path, ignored);
    return key_error("Impossible d'écrire la clé de signature " + path.string());
  }
  return Status::Ok();
}

}  // namespace

Result<SigningKey> signing_key_from_seed(std::string_view seed_base64url) {
  // sodium_init returns 1 when already initialised, so repeated calls pass and only a negative
  // result is an error.
  if (sodium_init() < 0) return key_error("libsodium indisponible");
  auto seed = base64url_decode(seed_base64url);
  if (!seed || seed->size() != crypto_sign_SEEDBYTES) {
    return key_error("La clé de signature doit être 32 octets en base64url.");
  }
  std::array<unsigned char, crypto_sign_SEEDBYTES> bytes{};
  std::copy(seed->begin(), seed->end(), bytes.begin());
  // sodium_memzero is used because a compiler may drop an ordinary clearing of memory that is not
  // read again.
  sodium_memzero(&(*seed)[0], seed->size());
  auto key = key_from_seed_bytes(bytes.data());
  sodium_memzero(bytes.data(), bytes.size());
  return key;
}

Result<SigningKey> load_or_create_signing_key(const std::filesystem::path& path) {
  if (sodium_init() < 0) return key_error("libsodium indisponible");
  if (!std::filesystem::exists(path)) {
    std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
    randombytes_buf(seed.data(), seed.size());
    auto text =
        base64url_encode(std::string_view(reinterpret_cast<char*>(seed.data()), seed.size()));
    sodium_memzero(seed.data(), seed.size());
    auto written = write_new_key_file(path, text);
    sodium_memzero(text.data(), text.size());
    // Another process may have created it first; reading it back settles on one key.
    if (!written.ok() && !std::filesystem::exists(path)) return written;
  }
  struct stat info {};
  // Any group or other bit refuses the key: 0640 fails, 0600 passes.
  if (::stat(path.c_str(), &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    return key_error("La clé de signature " + path.string() +
                     " est lisible par d'autres utilisateurs (chmod 600 attendu).");
  }
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  // A last line without a newline still yields text and is accepted; an empty or unopenable file
  // ends here.
  if (!in && text.empty())
    return key_error("Impossible de lire la clé de signature " + path.string());
  auto key = signing_key_from_seed(text);
  sodium_memzero(text.data(), text.size());
  if (!key.ok()) return key_error("Clé de signature illisible : " + path.string());
  return key;
}

}  // namespace quorvel::auth
