#include "domains/notifications/retention.h"

#include "functions/documents.h"

#include <spdlog/spdlog.h>

namespace quorvel::domains::notifications {

namespace {

using functions::Documents;

constexpr std::size_t kDeletesPerCommit = 400;

// When the notification was read: `readAt`, else (written before readAt existed) `createdAt`.
std::optional<std::int64_t> read_time(const nlohmann::json& data) {
  for (const char* name : {"readAt", "createdAt"}) {
    if (const auto it = data.find(name); it != data.end()) {
      if (auto seconds = functions::timestamp_seconds(*it)) return seconds;
    }
  }
  return std::nullopt;
}

Result<int> prune_member(Documents& documents, const std::string& member_path,
                         std::int64_t cutoff) {
  auto read =
      documents.query({{"collection", member_path + "/notifications"},
                       {"where", {{{"field", {"isRead"}}, {"op", "=="}, {"value", true}}}}});
  if (!read.ok()) return read.status();
  nlohmann::json deletes = nlohmann::json::array();
  for (const auto& notification : read.value()) {
    const auto when = read_time(notification.data);
    if (when && *when < cutoff) deletes.push_back(functions::delete_write(notification.path));
  }
  int removed = 0;
  for (std::size_t start = 0; start < deletes.size(); start += kDeletesPerCommit) {
    nlohmann::json batch = nlohmann::json::array();
    for (std::size_t i = start; i < std::min(deletes.size(), start + kDeletesPerCommit); ++i) {
      batch.push_back(deletes[i]);
    }
    if (auto done = documents.commit(batch); !done.ok()) return done;
    removed += static_cast<int>(batch.size());
  }
  return removed;
}

}  // namespace

Result<int> remove_old_read_notifications(store::Store& store, std::int64_t now) {
  const std::int64_t cutoff = now - kReadRetentionSeconds;
  Documents documents(store);
  auto organisations = documents.list("orgs");
  if (!organisations.ok()) return organisations.status();
  int removed = 0;
  for (const auto& organisation : organisations.value()) {
    auto members = documents.list(organisation.path + "/users");
    if (!members.ok()) return members.status();
    for (const auto& member : members.value()) {
      auto count = prune_member(documents, member.path, cutoff);
      if (!count.ok()) return count.status();
      removed += count.value();
    }
  }
  if (removed > 0) spdlog::info("notifications: {} old read notifications removed", removed);
  return removed;
}

}  // namespace quorvel::domains::notifications
