/*
 * Builds answers in layers, from the plain response through JSON to errors, and picks requests
 * apart. The parsing helpers signal bad input by an error or an empty optional. Functions
 * returning a string_view point into the request, which must outlive the result.
 */
#include "common/http_answers.h"

#include "common/json_nesting.h"

#include <nlohmann/json.hpp>

namespace quorvel::http {

Response make_response(const Request& request, status code, std::string body,
                       std::string_view content_type) {
  Response response{code, request.version()};
  response.set(field::server, "quorvel");
  response.set(field::content_type, content_type);
  response.keep_alive(request.keep_alive());
  response.body() = std::move(body);
  // Comes after the body is set, because it derives Content-Length from it.
  response.prepare_payload();
  return response;
}

Response make_json_response(const Request& request, status code, std::string body) {
  return make_response(request, code, std::move(body), "application/json");
}

Response json_answer(const Request& request, const nlohmann::json& body, status code) {
  auto response = make_json_response(
      request, code, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  response.set(field::cache_control, "no-store");
  return response;
}

Response error_answer(const Request& request, const Status& error) {
  return json_answer(request, error.to_json(), static_cast<status>(http_status(error.code())));
}

Result<nlohmann::json> parse_json_object(const Request& request) {
  if (!json_nesting_within(request.body(), kMaxJsonDepth)) {
    return invalid_argument("JSON trop imbriqué (" + std::to_string(kMaxJsonDepth) +
                            " niveaux au plus).");
  }
  // The library stops reading at a NUL byte; JSON has none, and nothing after one is ignored.
  const bool has_nul = request.body().find('\0') != std::string::npos;
  // With exceptions off, a syntax error yields a discarded value, which the next check turns into
  // an error along with arrays and scalars.
  auto body = nlohmann::json::parse(request.body(), nullptr, false);
  if (has_nul || body.is_discarded() || !body.is_object()) {
    return invalid_argument("Le corps de la requête doit être un objet JSON.");
  }
  return body;
}

std::optional<std::string_view> bearer_token(const Request& request) {
  const auto header = request[field::authorization];
  constexpr std::string_view kPrefix = "Bearer ";
  // The scheme is matched case-sensitively with exactly one space, and a header with nothing after
  // it counts as no token.
  if (header.size() <= kPrefix.size() || header.substr(0, kPrefix.size()) != kPrefix) {
    return std::nullopt;
  }
  return header.substr(kPrefix.size());
}

std::string_view target_path(const Request& request) {
  const std::string_view target = request.target();
  return target.substr(0, target.find('?'));
}

// Malformed escapes are copied unchanged: "100%" and "%4" stay as they are, while "%2F" becomes
// "/". Decoding is a single pass, so "%2541" gives "%41" and not "A".
std::string percent_decode(std::string_view text, bool plus_as_space) {
  std::string out;
  out.reserve(text.size());
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The size test comes first, so both hex digits are known to exist before they are read.
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
      i += 2;
    } else if (text[i] == '+' && plus_as_space) {
      out.push_back(' ');
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The query is split on "&" and "=" before decoding, so escaped separators stay inside their
// value: in "a=1&b=x%26y", `b` is "x&y". The first match wins. A name without "=" gives an empty
// string, while an absent name gives nothing.
std::optional<std::string> query_parameter(const Request& request, std::string_view name) {
  const std::string_view target = request.target();
  const auto question = target.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    const auto amp = query.find('&');
    const auto pair = query.substr(0, amp);
    const auto eq = pair.find('=');
    if (percent_decode(pair.substr(0, eq), true) == name) {
      return eq == std::string_view::npos ? std::string()
                                          : percent_decode(pair.substr(eq + 1), true);
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

}  // namespace quorvel::http
