// The caller behind a request's `Authorization: Bearer <idToken>` header.
#pragma once

#include "auth/caller.h"
#include "common/status.h"

#include <optional>
#include <string_view>

namespace quorvel::net {

// No header: anonymous (nullopt). A header with a bad, expired or revoked token: unauthenticated.
Result<std::optional<auth::Caller>> caller_from_header(std::string_view authorization,
                                                       const auth::TokenVerifier& verifier);

}  // namespace quorvel::net
