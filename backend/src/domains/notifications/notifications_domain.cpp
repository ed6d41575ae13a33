// Notifications: the owner reads them and marks them read; only the server creates them.
#include "domains/notifications/notifications_domain.h"

#include "rules/field_checks.h"

namespace quorvel::domains {

namespace {

using rules::WriteContext;

Status marked_read(const WriteContext& c) {
  const auto* read = rules::field(c.change.after, {"isRead"});
  if (read == nullptr || !read->is_bool() || !read->as_bool()) {
    return rules::deny("Une notification ne peut que passer à lue.");
  }
  if (rules::changed_keys(c.change).contains("readAt") &&
      !rules::is_commit_time(c.change, {"readAt"})) {
    return rules::deny("readAt doit être l'heure du serveur.");
  }
  return rules::allow();
}

}  // namespace

void register_notifications(DomainRegistry& registry) {
  registry.add_rules(
      {.pattern = "orgs/{orgId}/users/{uid}/notifications/{notificationId}",
       .read = rules::owner(),
       .list = rules::owner(),
       .update =
           rules::all_of({rules::owner(), rules::only_fields({"isRead", "readAt"}), marked_read})});
  registry.add_indexed_field("isRead");
  registry.add_indexed_field("type");
}

}  // namespace quorvel::domains
