/*
 * Turns an Authorization value into a verified caller by removing the scheme and passing the rest
 * to the verifier.
 */
#include "net/request_caller.h"

namespace quorvel::net {

Result<std::optional<auth::Caller>> caller_from_header(std::string_view authorization,
                                                       const auth::TokenVerifier& verifier) {
  // Success with an empty optional: code using the result must test the optional as well as the
  // status.
  if (authorization.empty()) return std::optional<auth::Caller>{};
  constexpr std::string_view kScheme = "Bearer ";
  if (!authorization.starts_with(kScheme)) {
    return Status(Code::kUnauthenticated, "En-tête d'authentification invalide.");
  }
  auto caller = verifier.verify(authorization.substr(kScheme.size()));
  if (!caller) return Status(Code::kUnauthenticated, "Session expirée ou invalide.");
  return std::optional<auth::Caller>(std::move(*caller));
}

}  // namespace quorvel::net
