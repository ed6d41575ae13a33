// Notifications: the owner reads them and marks them read; only the server creates them.
#include "domains/notifications/notifications_domain.h"

#include "common/clock.h"
#include "domains/notifications/notifications_demo.h"
#include "domains/notifications/retention.h"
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
  registry.member_data().add_member_collection("notifications");
  registry.add_demo_content(add_notifications_demo);
  auto* services = registry.services();
  if (services == nullptr) return;
  // Daily. The next run is a task of the durable scheduler: a restart neither loses nor repeats
  // it, and a server that was down past its time runs it when it starts.
  auto& store = services->store;
  services->scheduler.every("notifications.retention", notifications::kRetentionIntervalSeconds,
                            [&store](const nlohmann::json&) -> Status {
                              auto removed = notifications::remove_old_read_notifications(
                                  store, epoch_seconds());
                              return removed.ok() ? Status::Ok() : removed.status();
                            });
}

}  // namespace quorvel::domains
