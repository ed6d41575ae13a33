// Keeps each member's notifications bounded: read ones older than the retention period are
// removed. Nothing else is touched, so running it again, or after a restart halfway through,
// removes only what is still due.
#pragma once

#include "common/status.h"
#include "store/store.h"

#include <cstdint>

namespace quorvel::domains::notifications {

inline constexpr std::int64_t kReadRetentionSeconds = std::int64_t{90} * 24 * 3600;
inline constexpr std::int64_t kRetentionIntervalSeconds = std::int64_t{24} * 3600;

// Removes, in every organisation, the notifications read before `now` minus the retention
// period (their `readAt`, else their `createdAt`). Returns how many were removed.
Result<int> remove_old_read_notifications(store::Store& store, std::int64_t now);

}  // namespace quorvel::domains::notifications
