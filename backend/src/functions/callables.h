// Callables: `POST /functions/{name}` with {"data"} → {"result"} or {"error"}. Each callable is
// registered with its access (signed-in caller required, or public) and a handler that validates
// its payload before writing anything. Contract: docs/protocol-auth.md §3.
#pragma once

#include "auth/caller.h"
#include "common/http_answers.h"
#include "common/status.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace quorvel::functions {

struct CallContext {
  std::optional<auth::Caller> caller;  // always set for callables that require one
  std::string client_address;          // empty when unknown
};

using CallableHandler =
    std::function<Result<nlohmann::json>(const CallContext& context, const nlohmann::json& data)>;

enum class Access { kSignedIn, kPublic };

class CallableRegistry {
 public:
  explicit CallableRegistry(const auth::TokenVerifier& verifier) : verifier_(verifier) {}

  void add(std::string name, Access access, CallableHandler handler);

  // Answers requests whose target is /functions/{name}; nothing for other targets.
  std::optional<http::Response> answer(const http::Request& request,
                                       const std::string& client_address) const;
  // Runs a callable directly (tests, tools).
  Result<nlohmann::json> call(const std::string& name, const CallContext& context,
                              const nlohmann::json& data) const;

 private:
  struct Entry {
    Access access;
    CallableHandler handler;
  };
  const auth::TokenVerifier& verifier_;
  std::map<std::string, Entry, std::less<>> callables_;
};

// Payload helpers shared by callables: each returns invalid-argument naming the field.
Result<std::string> required_string(const nlohmann::json& data, const char* field,
                                    std::size_t max_length = 1024);
Result<std::optional<std::string>> optional_string(const nlohmann::json& data, const char* field,
                                                   std::size_t max_code_points);
std::size_t code_point_count(std::string_view text);
// A time in an answer, in the wire form clients decode ({"$timestamp": {...}}).
nlohmann::json wire_time(std::int64_t seconds);

}  // namespace quorvel::functions
