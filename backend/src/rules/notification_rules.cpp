// Notifications: the owner reads them and marks them read; only the server creates them.
#include "rules/field_checks.h"

namespace quorvel::rules {

void add_notification_rules(AccessRules& rules) {
  // No create or remove rule is set, and an empty rule refuses, so even the owner cannot delete a
  // notification.
  rules.add({.pattern = "orgs/{orgId}/users/{uid}/notifications/{notificationId}",
             .read =
                 [](const ReadContext& c) {
                   return is_self(c.caller, c.params, "uid") ? allow() : deny();
                 },
             .list =
                 [](const QueryContext& c) {
                   return is_self(c.caller, c.params, "uid") ? allow() : deny();
                 },
             .update =
                 [](const WriteContext& c) {
                   if (!is_self(c.caller, c.params, "uid")) return deny();
                   if (auto s = only_changes(c.change, {"isRead", "readAt"}); !s.ok()) return s;
                   const auto* read = field(c.change.after, {"isRead"});
                   // Judged on the document after the write: going back to unread or dropping the
                   // field is refused, while writing true over true passes.
                   if (read == nullptr || !read->is_bool() || !read->as_bool()) {
                     return deny("Une notification ne peut que passer à lue.");
                   }
                   // readAt may be left alone, but once it differs it must be the commit time.
                   // Removing it counts as a change and is refused, because is_commit_time is
                   // false for a missing field.
                   if (changed_keys(c.change).contains("readAt") &&
                       !is_commit_time(c.change, {"readAt"})) {
                     return deny("readAt doit être l'heure du serveur.");
                   }
                   return allow();
                 }});
}

}  // namespace quorvel::rules
