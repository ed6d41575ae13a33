// A scratch area for client library contract tests: sandbox/{uid}/docs/{docId}, fully open to
// its owner and to nobody else. Off unless the server runs with QUORVEL_TEST_SANDBOX=1, so a
// production server never has a collection without domain rules.
#include "rules/field_checks.h"

#include <cstdlib>
#include <string_view>

namespace quorvel::rules {

bool test_sandbox_enabled() {
  const char* flag = std::getenv("QUORVEL_TEST_SANDBOX");  // NOLINT(concurrency-mt-unsafe)
  return flag != nullptr && std::string_view(flag) == "1";
}

void add_sandbox_rules(AccessRules& rules) {
  const auto owner_reads = [](const ReadContext& c) {
    return is_self(c.caller, c.params, "uid") ? allow() : deny();
  };
  const auto owner_writes = [](const WriteContext& c) {
    return is_self(c.caller, c.params, "uid") ? allow() : deny();
  };
  rules.add({.pattern = "sandbox/{uid}/docs/{docId}",
             .read = owner_reads,
             .list =
                 [](const QueryContext& c) {
                   return is_self(c.caller, c.params, "uid") ? allow() : deny();
                 },
             .create = owner_writes,
             .update = owner_writes,
             .remove = owner_writes});
}

}  // namespace quorvel::rules
