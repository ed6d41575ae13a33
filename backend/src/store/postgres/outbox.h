// The trigger outbox's table: events recorded inside the commits that cause them, read by the
// trigger worker, and removed (or counted as failed) when it is done with them.
#pragma once

#include "store/postgres/connection.h"
#include "store/store.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::store::postgres {

// Oldest first, at most `max`, leaving out those that failed kMaxTriggerAttempts times.
std::vector<OutboxEvent> read_pending_events(Connection& db, std::size_t max);

void record_event(Connection& db, const std::string& handler, const std::string& path,
                  const std::string& before, const std::string& after, std::int64_t sequence);

// Removes the event when it succeeded, counts an attempt when it failed.
void finish_outbox_event(Connection& db, std::int64_t id, bool succeeded);

}  // namespace quorvel::store::postgres
