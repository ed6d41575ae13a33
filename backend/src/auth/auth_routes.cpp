/*
 * Maps requests under /v1/auth/ to AuthService calls and their results to JSON answers.
 * answer_auth_request picks a handler by path and method; the POST handlers parse the body first
 * and turn the first error they meet into the answer. A nullopt from it means the request was not
 * answered here, so its caller may still handle it.
 */
#include "auth/auth_routes.h"

#include "common/base64url.h"
#include "common/http_answers.h"

#include <spdlog/spdlog.h>

namespace quorvel::auth {

namespace {

using http::verb;

nlohmann::json session_json(const SessionTokens& tokens) {
  return {{"idToken", tokens.id_token},
          {"refreshToken", tokens.refresh_token},
          {"expiresIn", tokens.expires_in},
          {"uid", tokens.uid},
          {"email", tokens.email}};
}

// A missing field and one of another type give the same nullopt, so {"email": 5} is reported as an
// invalid address instead of making get<std::string>() throw.
std::optional<std::string> string_field(const nlohmann::json& body, const char* name) {
  const auto it = body.find(name);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

http::Response sign_in(AuthService& service, const http::Request& request,
                       std::string_view client_address) {
  auto body = http::parse_json_object(request);
  if (!body.ok()) return http::error_answer(request, body.status());
  const auto email = string_field(body.value(), "email");
  const auto password = string_field(body.value(), "password");
  if (!email)
    return http::error_answer(request, {Code::kAuthInvalidEmail, "Adresse email invalide."});
  // An empty password stops here, before the service, so it is not recorded as a failed attempt
  // against the sign-in limits.
  if (!password || password->empty()) {
    return http::error_answer(request, {Code::kAuthMissingPassword, "Mot de passe manquant."});
  }
  auto session = service.sign_in(*email, *password, client_address);
  if (!session.ok()) return http::error_answer(request, session.status());
  return http::json_answer(request, session_json(session.value()));
}

// The answer carries a new refresh token that the client must store in place of the one it sent,
// since the service rotates the token on each successful call.
http::Response refresh(AuthService& service, const http::Request& request) {
  auto body = http::parse_json_object(request);
  if (!body.ok()) return http::error_answer(request, body.status());
  const auto token = string_field(body.value(), "refreshToken");
  if (!token || token->empty()) {
    return http::error_answer(request,
                              {Code::kInvalidArgument, "Jeton de renouvellement manquant."});
  }
  auto session = service.refresh(*token);
  if (!session.ok()) return http::error_answer(request, session.status());
  return http::json_answer(request, session_json(session.value()));
}

http::Response sign_out(AuthService& service, const http::Request& request) {
  auto body = http::parse_json_object(request);
  if (!body.ok()) return http::error_answer(request, body.status());
  // A body without a usable token still gets the empty success object, and the service reports
  // nothing back, so the client cannot tell whether a session was closed.
  if (const auto token = string_field(body.value(), "refreshToken")) service.sign_out(*token);
  return http::json_answer(request, nlohmann::json::object());
}

// Answers with a JSON Web Key Set; the extra brace level makes "keys" an array, here of one key.
// "kid" is the id that minted tokens carry in their header, so a verifier can match the two.
http::Response keys(const SigningKey& key, const http::Request& request) {
  const std::string x(reinterpret_cast<const char*>(key.public_key.data()), key.public_key.size());
  return http::json_answer(request, {{"keys",
                                      {{{"kty", "OKP"},
                                        {"crv", "Ed25519"},
                                        {"alg", "EdDSA"},
                                        {"use", "sig"},
                                        {"kid", key.key_id},
                                        {"x", base64url_encode(x)}}}}});
}

}  // namespace

std::optional<http::Response> answer_auth_request(AuthService& service, const SigningKey& key,
                                                  const http::Request& request,
                                                  std::string_view client_address) {
  const auto path = http::target_path(request);
  // 9 is the length of the prefix, so "/v1/auth/signIn" leaves "signIn". A shorter path only
  // yields a shorter substr and fails the comparison.
  if (path.substr(0, 9) != "/v1/auth/") return std::nullopt;
  const auto name = path.substr(9);
  try {
    // Must come before the method check below, which turns away whatever is not a POST.
    if (name == "keys" && request.method() == verb::get) return keys(key, request);
    if (request.method() != verb::post) {
      if (name == "signIn" || name == "refresh" || name == "signOut") {
        return http::error_answer(request,
                                  {Code::kInvalidArgument, "Méthode non prise en charge."});
      }
      return std::nullopt;
    }
    if (name == "signIn") return sign_in(service, request, client_address);
    if (name == "refresh") return refresh(service, request);
    if (name == "signOut") return sign_out(service, request);
  } catch (const std::exception& failure) {
    // The exception text goes to the log only; the client gets a generic message.
    spdlog::error("auth endpoint {} failed: {}", name, failure.what());
    return http::error_answer(request, {Code::kInternal, "Erreur interne. Réessayez plus tard."});
  }
  return std::nullopt;
}

}  // namespace quorvel::auth
