// Wallets and ledgers: the owner reads them; only the server moves coins.
#include "rules/field_checks.h"

namespace quorvel::rules {

void add_wallet_rules(AccessRules& rules) {
  // Without list, create and remove rules, a client can fetch a wallet by its path but cannot
  // query the collection, nor create or delete a wallet.
  rules.add({.pattern = "orgs/{orgId}/wallets/{uid}",
             .read =
                 [](const ReadContext& c) {
                   return is_self(c.caller, c.params, "uid") ? allow() : deny();
                 },
             // The owner only clears the celebration once it has been shown.
             .update =
                 [](const WriteContext& c) {
                   if (!is_self(c.caller, c.params, "uid")) return deny();
                   if (auto s = only_changes(c.change, {"pendingCelebration"}); !s.ok()) return s;
                   const auto* celebration = field(c.change.after, {"pendingCelebration"});
                   // Removing the field and setting it to null both count as clearing. Any other
                   // value is refused, even the one already stored, so an update that leaves the
                   // celebration in place fails.
                   if (celebration != nullptr && !celebration->is_null()) {
                     return deny("Seule l'annonce peut être effacée.");
                   }
                   return allow();
                 }});
  // Ledger entries have no write rule, so a client's create, update or delete is refused, the
  // owner's included.
  rules.add({.pattern = "orgs/{orgId}/users/{uid}/ledger/{entryId}",
             .read =
                 [](const ReadContext& c) {
                   return is_self(c.caller, c.params, "uid") ? allow() : deny();
                 },
             .list =
                 [](const QueryContext& c) {
                   return is_self(c.caller, c.params, "uid") ? allow() : deny();
                 }});
}

}  // namespace quorvel::rules
