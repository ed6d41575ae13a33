// Wallets and ledgers: the owner reads them; only the server moves coins (rewards/coins.h).
#include "domains/rewards/rewards_domain.h"

#include "rules/field_checks.h"

namespace quorvel::domains {

namespace {

// The owner only clears the celebration once it has been shown.
Status celebration_cleared(const rules::WriteContext& c) {
  const auto* celebration = rules::field(c.change.after, {"pendingCelebration"});
  if (celebration != nullptr && !celebration->is_null()) {
    return rules::deny("Seule l'annonce peut être effacée.");
  }
  return rules::allow();
}

}  // namespace

void register_rewards(DomainRegistry& registry) {
  registry.add_rules(
      {.pattern = "orgs/{orgId}/wallets/{uid}",
       .read = rules::owner(),
       .update = rules::all_of(
           {rules::owner(), rules::only_fields({"pendingCelebration"}), celebration_cleared})});
  registry.add_rules({.pattern = "orgs/{orgId}/users/{uid}/ledger/{entryId}",
                      .read = rules::owner(),
                      .list = rules::owner()});
  registry.add_indexed_field("type");

  // A member's coins go with their account; gifts keep their amounts, not their names.
  auto& owned = registry.member_data();
  owned.add_member_collection("ledger");
  owned.add_member_collection("coinEvents");
  owned.add_document_named_by_uid("wallets");
  owned.add_identity_reference({"gifts", "senderId", {"senderName"}, {"senderPhotoURL"}});
  owned.add_identity_reference({"gifts", "receiverId", {"receiverName"}, {"receiverPhotoURL"}});
}

}  // namespace quorvel::domains
