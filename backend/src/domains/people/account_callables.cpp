#include "domains/people/account_callables.h"

namespace quorvel::functions {

void register_account_callables(CallableRegistry& registry, auth::PasswordReset& reset) {
  registry.add(
      "sendPasswordReset", Access::kPublic,
      [&reset](const CallContext& context, const nlohmann::json& data) -> Result<nlohmann::json> {
        const auto it = data.is_object() ? data.find("email") : data.end();
        if (!data.is_object() || it == data.end() || !it->is_string()) {
          return Status{Code::kInvalidArgument, "Adresse email manquante.", {{"field", "email"}}};
        }
        // The answer is the same whether or not a mail was queued: no account discovery.
        reset.request(it->get<std::string>(), context.client_address);
        return nlohmann::json::object();
      });
}

}  // namespace quorvel::functions
