// HTTP endpoints of accounts: /v1/auth/signIn, /v1/auth/refresh, /v1/auth/signOut, /v1/auth/keys.
// The contract is docs/protocol-auth.md.
#pragma once

#include "auth/auth_service.h"
#include "common/http_answers.h"

#include <optional>
#include <string_view>

namespace quorvel::auth {

// Answers the request when its target is one of the account endpoints. `client_address` keys the
// per-address sign-in limit; empty when the server cannot tell it.
std::optional<http::Response> answer_auth_request(AuthService& service, const SigningKey& key,
                                                  const http::Request& request,
                                                  std::string_view client_address);

}  // namespace quorvel::auth
