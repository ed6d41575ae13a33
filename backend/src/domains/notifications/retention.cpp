/*
 * Deletes read notifications past the retention period, going through organisations, then members,
 * then each member's read notifications. remove_old_read_notifications() fixes one cutoff for the
 * whole sweep, and prune_member() commits per member. The first error ends the sweep; what was
 * deleted before it stays deleted, and the next run picks up the rest.
 */
#include "domains/notifications/retention.h"

#include "store/documents_in.h"
#include "store/map_fields.h"
#include "store/write_batch.h"

#include <spdlog/spdlog.h>

namespace quorvel::domains::notifications {

namespace {

constexpr std::size_t kDeletesPerCommit = 400;

// When the notification was read: `readAt`, else (written before readAt existed) `createdAt`.
std::optional<std::int64_t> read_time(const store::Map* data) {
  // readAt must come first: a notification created on day 0 and read on day 60 is kept on day 100,
  // while createdAt would already have it removed.
  for (const char* name : {"readAt", "createdAt"}) {
    if (auto seconds = store::seconds_of(data, name)) return seconds;
  }
  return std::nullopt;
}

Result<int> prune_member(store::Store& store, const std::string& member_path, std::int64_t cutoff) {
  ASSIGN_OR_RETURN(auto read, store::documents_in(store, member_path + "/notifications",
                                                  {store::field_equals("isRead", true)}));
  store::WriteBatch deletes;
  for (const auto& notification : read) {
    const auto when = read_time(store::data_of(notification));
    // One with neither time is kept, and so is one read exactly at the cutoff.
    if (when && *when < cutoff) deletes.remove(notification.path);
  }
  // Counted before the commit, which consumes the batch.
  const int removed = static_cast<int>(deletes.size());
  if (auto done = std::move(deletes).commit_in_slices(store, kDeletesPerCommit); !done.ok()) {
    return done;
  }
  return removed;
}

}  // namespace

Result<int> remove_old_read_notifications(store::Store& store, std::int64_t now) {
  const std::int64_t cutoff = now - kReadRetentionSeconds;
  ASSIGN_OR_RETURN(auto organisations, store::documents_in(store, "orgs"));
  int removed = 0;
  for (const auto& organisation : organisations) {
    ASSIGN_OR_RETURN(auto members, store::documents_in(store, organisation.path + "/users"));
    for (const auto& member : members) {
      ASSIGN_OR_RETURN(const int count, prune_member(store, member.path, cutoff));
      removed += count;
    }
  }
  if (removed > 0) spdlog::info("notifications: {} old read notifications removed", removed);
  return removed;
}

}  // namespace quorvel::domains::notifications
