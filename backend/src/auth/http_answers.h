// JSON answers shared by the account, callable and storage endpoints.
#pragma once

#include "auth/result.h"
#include "net/http_server.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace quorvel::auth {

// HTTP status for a canonical or "auth/..." error code.
net::http::status http_status_for(std::string_view code);

net::Response json_answer(const net::Request& request, const nlohmann::json& body,
                          net::http::status status = net::http::status::ok);
// {"error": {"code", "message", "details"}} with the status that matches the code.
net::Response error_answer(const net::Request& request, const Error& error);

// The body of a request as a JSON object, or invalid-argument (nesting deeper than
// store::kMaxJsonDepth is refused before the body is parsed).
Result<nlohmann::json> parse_json_object(const net::Request& request);

// The token of an "Authorization: Bearer <token>" header, when present.
std::optional<std::string_view> bearer_token(const net::Request& request);

// The path of the request target, without its query string.
std::string_view target_path(const net::Request& request);
// The decoded value of one query parameter.
std::optional<std::string> query_parameter(const net::Request& request, std::string_view name);
// Decodes %XX escapes; "+" becomes a space only in form-encoded text.
std::string percent_decode(std::string_view text, bool plus_as_space = false);

}  // namespace quorvel::auth
