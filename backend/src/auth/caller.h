// Who is calling: the verified identity behind a request's bearer token.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::auth {

struct Caller {
  std::string uid;
  // The member's organisation (the token's `orgId` claim); absent for accounts without one.
  std::optional<std::string> org_id;
  // Every claim of the token, for rules that need more than uid and orgId.
  nlohmann::json claims = nlohmann::json::object();
};

// Equal for callers the access rules treat alike: the same account and claims, whatever the times
// of the token they came with.
inline std::string access_key(const Caller& caller) {
  auto claims = caller.claims;
  if (claims.is_object()) {
    for (const char* name : {"iat", "exp", "auth_time"}) claims.erase(name);
  }
  return caller.uid + '\n' + claims.dump();
}

// Checks a bearer token (signature, expiry, revocation) and returns its caller.
class TokenVerifier {
 public:
  virtual ~TokenVerifier() = default;
  // Returns nothing for a missing, malformed, expired or revoked token.
  [[nodiscard]] virtual std::optional<Caller> verify(std::string_view token) const = 0;
};

}  // namespace quorvel::auth
