// The Ed25519 key that signs ID tokens. Never logged, never written anywhere but its key file.
#pragma once

#include "common/status.h"

#include <array>
#include <filesystem>
#include <string>

namespace quorvel::auth {

struct SigningKey {
  std::array<unsigned char, 64> secret{};  // libsodium's seed || public key form
  std::array<unsigned char, 32> public_key{};
  // Short public identifier of the key, carried in each token's header ("kid").
  std::string key_id;
};

// Builds the key from a 32-byte seed given as base64url text (the QUORVEL_SIGNING_KEY setting).
Result<SigningKey> signing_key_from_seed(std::string_view seed_base64url);

// Reads the key seed stored at `path`, or creates the file (mode 0600, folder created as needed)
// holding a fresh random seed when it does not exist yet.
Result<SigningKey> load_or_create_signing_key(const std::filesystem::path& path);

}  // namespace quorvel::auth
