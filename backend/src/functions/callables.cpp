/*
 * Turns POST requests under /functions/ into calls of registered handlers, and their outcome into
 * a JSON answer. answer() checks target, method, body and token in that order, then hands over to
 * call(), which looks up the name, applies the access rule and runs the handler. The helpers at
 * the end check payload fields on behalf of handlers. The map of callables has no lock, so
 * registration must be over before other threads serve requests.
 */
#include "functions/callables.h"

#include "common/http_answers.h"

#include <spdlog/spdlog.h>

namespace quorvel::functions {

namespace {

constexpr std::string_view kPrefix = "/functions/";

Status unauthenticated() {
  return Status{Code::kUnauthenticated, "Vous devez être connecté pour effectuer cette action."};
}

}  // namespace

// A second registration under the same name replaces the first.
void CallableRegistry::add(std::string name, Access access, CallableHandler handler) {
  callables_[std::move(name)] = Entry{access, std::move(handler)};
}

Result<nlohmann::json> CallableRegistry::call(const std::string& name, const CallContext& context,
                                              const nlohmann::json& data) const {
  const auto it = callables_.find(name);
  if (it == callables_.end()) return Status{Code::kNotFound, "Fonction inconnue : " + name};
  if (it->second.access == Access::kSignedIn && !context.caller) return unauthenticated();
  try {
    return it->second.handler(context, data);
  } catch (const std::exception& failure) {
    // The exception's text goes to the log only; the client gets a fixed message.
    spdlog::error("callable {} failed: {}", name, failure.what());
    return Status{Code::kInternal, "Erreur interne. Réessayez dans un instant."};
  }
}

std::optional<http::Response> CallableRegistry::answer(const http::Request& request,
                                                       const std::string& client_address) const {
  const auto path = http::target_path(request);
  // An empty optional tells the server that the target is not a callable. Past this line each
  // return carries a response, errors included.
  if (path.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  const std::string name(path.substr(kPrefix.size()));
  if (request.method() != http::verb::post) {
    return http::error_answer(request,
                              {Code::kInvalidArgument, "Les fonctions s'appellent en POST."});
  }
  auto body = http::parse_json_object(request);
  if (!body.ok()) return http::error_answer(request, body.status());
  CallContext context;
  context.client_address = client_address;
  if (const auto token = http::bearer_token(request)) {
    context.caller = verifier_.verify(*token);
    // A token that does not verify is refused even by public callables: the client refreshes it.
    if (!context.caller) return http::error_answer(request, unauthenticated());
  }
  // Moved, not copied: the handlers get the payload as it was parsed.
  const auto data_it = body.value().find("data");
  // Without "data" the handler gets JSON null, which required_string refuses and optional_string
  // treats as an absent field.
  const nlohmann::json data =
      data_it == body.value().end() ? nlohmann::json() : std::move(*data_it);
  auto result = call(name, context, data);
  if (!result.ok()) return http::error_answer(request, result.status());
  return http::json_answer(request, {{"result", std::move(result).value()}});
}

std::size_t code_point_count(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
  return count;
}

Result<std::string> required_string(const nlohmann::json& data, const char* field,
                                    std::size_t max_length) {
  const auto missing = Status{Code::kInvalidArgument,
                              std::string("Champ manquant ou invalide : ") + field,
                              {{"field", field}}};
  if (!data.is_object()) return missing;
  const auto it = data.find(field);
  if (it == data.end() || !it->is_string()) return missing;
  auto text = it->get<std::string>();
  // This limit is in bytes and an empty string is refused, whereas optional_string counts code
  // points and accepts an empty string.
  if (text.empty() || text.size() > max_length) return missing;
  return text;
}

Result<std::optional<std::string>> optional_string(const nlohmann::json& data, const char* field,
                                                   std::size_t max_code_points) {
  if (!data.is_object()) return std::optional<std::string>();
  const auto it = data.find(field);
  // A missing field and an explicit null mean the same: success with no value. Only a wrong type
  // or too long a text is an error.
  if (it == data.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string() || code_point_count(it->get_ref<const std::string&>()) > max_code_points) {
    return Status{
        Code::kInvalidArgument, std::string("Champ invalide : ") + field, {{"field", field}}};
  }
  return std::optional<std::string>(it->get<std::string>());
}

// For 5 seconds the result is {"$timestamp": {"seconds": 5, "nanoseconds": 0}}.
nlohmann::json wire_time(std::int64_t seconds) {
  return {{"$timestamp", {{"seconds", seconds}, {"nanoseconds", 0}}}};
}

}  // namespace quorvel::functions
