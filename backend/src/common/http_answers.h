// HTTP messages as the server's handlers see them, and the JSON answers they send: shared by the
// document, account, callable and storage endpoints. `http::` is Beast's HTTP namespace plus
// these names.
#pragma once

#include "common/status.h"

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::http {

using namespace boost::beast::http;  // NOLINT(google-build-using-namespace): one HTTP namespace

using Request = request<string_body>;
using Response = response<string_body>;

// Set by the server on every request to the client's IP address (empty when unknown): the
// connection's peer, or the address a trusted proxy forwarded.
inline constexpr const char* kPeerAddressHeader = "X-Quorvel-Peer-Address";

// A response with the request's version and keep-alive flag.
Response make_response(const Request& request, status code, std::string body,
                       std::string_view content_type);
// A JSON response whose body is already encoded.
Response make_json_response(const Request& request, status code, std::string body);

// A JSON body, not cached by the client.
Response json_answer(const Request& request, const nlohmann::json& body, status code = status::ok);
// {"error": {"code", "message", "details"}} with the HTTP status of the code.
Response error_answer(const Request& request, const Status& error);

// The body of a request as a JSON object, or invalid-argument (nesting deeper than kMaxJsonDepth
// is refused before the body is parsed).
Result<nlohmann::json> parse_json_object(const Request& request);

// The token of an "Authorization: Bearer <token>" header, when present.
std::optional<std::string_view> bearer_token(const Request& request);

// The path of the request target, without its query string.
std::string_view target_path(const Request& request);
// The decoded value of one query parameter.
std::optional<std::string> query_parameter(const Request& request, std::string_view name);
// Decodes %XX escapes; "+" becomes a space only in form-encoded text.
std::string percent_decode(std::string_view text, bool plus_as_space = false);

}  // namespace quorvel::http
