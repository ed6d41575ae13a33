// Sign-in, token refresh and sign-out: the logic behind /v1/auth/*, independent of HTTP.
#pragma once

#include "auth/account_store.h"
#include "auth/id_token.h"
#include "auth/rate_limiter.h"
#include "common/status.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace quorvel::auth {

struct SessionTokens {
  std::string id_token;
  std::string refresh_token;
  std::int64_t expires_in = 0;  // seconds until the ID token expires
  std::string uid;
  std::string email;
};

struct SignInLimits {
  // Failed sign-ins tolerated per account and per client address in a sliding window.
  RateRule per_account{900, 5};
  RateRule per_address{900, 20};
};

class AuthService {
 public:
  AuthService(AccountStore& accounts, const IdTokenSigner& signer, RateLimiter& limiter,
              SignInLimits limits = {});

  // Errors: auth/invalid-email, auth/invalid-credential (unknown address or wrong password),
  // auth/too-many-requests, auth/user-disabled, internal.
  Result<SessionTokens> sign_in(std::string_view email, std::string_view password,
                                std::string_view client_address);
  // A fresh ID token carrying the account's current claims, and the refresh token that replaces
  // the one given. Errors: auth/user-token-expired (unknown, revoked, idle or too old session,
  // a retired refresh token used again; deleted account), auth/user-disabled.
  Result<SessionTokens> refresh(std::string_view refresh_token);
  // Ends the session of the refresh token. Unknown tokens are ignored.
  void sign_out(std::string_view refresh_token);

  // Mints an ID token for an account (administration, tests).
  [[nodiscard]] std::string mint_for(const Account& account) const;

 private:
  static TokenSubject subject_of(const Account& account);

  AccountStore& accounts_;
  const IdTokenSigner& signer_;
  RateLimiter& limiter_;
  SignInLimits limits_;
};

}  // namespace quorvel::auth
