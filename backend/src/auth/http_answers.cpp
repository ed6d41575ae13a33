/*
 * Builds the JSON answers and reads the request parts that endpoints share. error_answer wraps an
 * Error in a common envelope, takes its status from http_status_for and sends it through
 * json_answer, as successful answers are. bearer_token and target_path return views into the
 * request, so their results must not outlive it.
 */
#include "auth/http_answers.h"

#include "store/json_nesting.h"

#include <map>

namespace quorvel::auth {

using net::http::status;

status http_status_for(std::string_view code) {
  static const std::map<std::string_view, status> kStatuses = {
      {"invalid-argument", status::bad_request},
      {"failed-precondition", status::bad_request},
      {"out-of-range", status::bad_request},
      {"unauthenticated", status::unauthorized},
      {"permission-denied", status::forbidden},
      {"not-found", status::not_found},
      {"already-exists", status::conflict},
      {"aborted", status::conflict},
      {"resource-exhausted", status::too_many_requests},
      {"unimplemented", status::not_implemented},
      {"unavailable", status::service_unavailable},
      {"deadline-exceeded", status::gateway_timeout},
      {"auth/invalid-email", status::bad_request},
      {"auth/invalid-credential", status::bad_request},
      {"auth/missing-password", status::bad_request},
      {"auth/too-many-requests", status::too_many_requests},
      {"auth/user-disabled", status::forbidden},
      {"auth/user-token-expired", status::unauthorized},
  };
  const auto it = kStatuses.find(code);
  // Codes absent from the table, "internal" among them, become 500. A new code needs an entry
  // above to get another status.
  return it == kStatuses.end() ? status::internal_server_error : it->second;
}

net::Response json_answer(const net::Request& request, const nlohmann::json& body, status code) {
  // The replace handler puts U+FFFD in place of invalid UTF-8; the default handler would throw
  // while the answer is being built.
  auto response = net::make_response(
      request, code, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
      "application/json");
  // Keeps caches from storing answers, which may hold data meant for one caller.
  response.set(net::http::field::cache_control, "no-store");
  return response;
}

net::Response error_answer(const net::Request& request, const Error& error) {
  nlohmann::json body = {
      {"error",
       {{"code", error.code},
        {"message", error.message},
        {"details", error.details.is_null() ? nlohmann::json::object() : error.details}}}};
  return json_answer(request, body, http_status_for(error.code));
}

Result<nlohmann::json> parse_json_object(const net::Request& request) {
  if (!store::json_nesting_within(request.body(), store::kMaxJsonDepth)) {
    return Error{"invalid-argument", "JSON trop imbriqué (" + std::to_string(store::kMaxJsonDepth) +
                                         " niveaux au plus)."};
  }
  // The false argument turns off exceptions: bad JSON, including an empty body, comes back as a
  // discarded value and gets the same error as an array or a scalar.
  auto body = nlohmann::json::parse(request.body(), nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    return Error{"invalid-argument", "Le corps de la requête doit être un objet JSON."};
  }
  return body;
}

std::optional<std::string_view> bearer_token(const net::Request& request) {
  const auto header = request[net::http::field::authorization];
  constexpr std::string_view kPrefix = "Bearer ";
  // The <= also refuses "Bearer " with nothing after it, so a returned token is never empty.
  if (header.size() <= kPrefix.size() || header.substr(0, kPrefix.size()) != kPrefix) {
    return std::nullopt;
  }
  return header.substr(kPrefix.size());
}

std::string_view target_path(const net::Request& request) {
  const std::string_view target = request.target();
  // Without a "?", find gives npos and substr keeps the whole target. The path is not
  // percent-decoded.
  return target.substr(0, target.find('?'));
}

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
    // "%41" becomes 4 * 16 + 1 = 65, "A". Incomplete or non-hex escapes such as "%4" or "%zz" are
    // copied unchanged. Decoding is a single pass, so "%2541" gives "%41".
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

// The first match wins. For "?a=1&b=x+y", "b" gives "x y"; for "?flag", "flag" gives an empty
// string, while an absent name gives nullopt.
std::optional<std::string> query_parameter(const net::Request& request, std::string_view name) {
  const std::string_view target = request.target();
  const auto question = target.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    const auto amp = query.find('&');
    const auto pair = query.substr(0, amp);
    // Splits at the first "=", so "q=a=b" has the value "a=b".
    const auto eq = pair.find('=');
    if (percent_decode(pair.substr(0, eq), true) == name) {
      return eq == std::string_view::npos ? std::string()
                                          : percent_decode(pair.substr(eq + 1), true);
    }
    // Needed to end the loop: npos + 1 wraps to 0, so remove_prefix would remove nothing and the
    // last pair would be read forever.
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

}  // namespace quorvel::auth
