// ID tokens: compact JWTs signed with Ed25519 ("alg":"EdDSA"), valid about one hour.
//
// Payload: iss/aud "quorvel", sub and uid (the account id), email, iat, exp, auth_time (epoch
// seconds), gen (the account's token generation) and the account's custom claims (orgId, ...),
// which cannot shadow those names.
#pragma once

#include "auth/caller.h"
#include "auth/signing_key.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quorvel::auth {

inline constexpr std::string_view kTokenIssuer = "quorvel";
inline constexpr std::chrono::seconds kIdTokenLifetime{3600};

struct TokenSubject {
  std::string uid;
  std::string email;
  nlohmann::json custom_claims = nlohmann::json::object();
  std::int64_t auth_time = 0;   // when the member last entered their password
  std::int64_t generation = 0;  // the account's token generation (the `gen` claim)
};

class IdTokenSigner {
 public:
  explicit IdTokenSigner(SigningKey key, std::chrono::seconds lifetime = kIdTokenLifetime);

  // Signs a token for `subject`, issued at `now` (epoch seconds).
  [[nodiscard]] std::string mint(const TokenSubject& subject, std::int64_t now) const;
  [[nodiscard]] std::chrono::seconds lifetime() const { return lifetime_; }
  [[nodiscard]] const SigningKey& key() const { return key_; }

 private:
  SigningKey key_;
  std::chrono::seconds lifetime_;
};

// Checks the header, signature, issuer, audience and times of a token and returns its payload.
std::optional<nlohmann::json> check_id_token(std::string_view token, const SigningKey& key,
                                             std::int64_t now);

// What the revocation check looks at in a token.
struct IssuedToken {
  const std::string& uid;
  std::int64_t issued_at = 0;
  std::int64_t generation = 0;  // 0 for tokens without a `gen` claim
};

// Says whether a token was revoked (account deleted or disabled, or moved to a later token
// generation since: password, claims or disabled state changed).
using RevocationCheck = std::function<bool(const IssuedToken& token)>;

class IdTokenVerifier final : public TokenVerifier {
 public:
  IdTokenVerifier(SigningKey key, RevocationCheck is_revoked);
  // Thread-safe. A token whose signature was checked once is remembered until it expires, so
  // later requests with it skip the signature check; revocation is checked on every call.
  [[nodiscard]] std::optional<Caller> verify(std::string_view token) const override;

 private:
  struct Verified {
    Caller caller;
    std::int64_t issued_at = 0;
    std::int64_t expires_at = 0;
    std::int64_t generation = 0;
  };
  static constexpr std::size_t kCacheLimit = 8192;

  SigningKey key_;
  RevocationCheck is_revoked_;
  mutable std::mutex cache_mutex_;
  mutable std::unordered_map<std::string, Verified> cache_;
};

}  // namespace quorvel::auth
