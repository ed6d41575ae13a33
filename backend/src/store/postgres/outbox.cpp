#include "store/postgres/outbox.h"

namespace quorvel::store::postgres {

std::vector<OutboxEvent> read_pending_events(Connection& db, std::size_t max) {
  const auto rows = db.run(
      "SELECT id, handler, path, before, after, sequence, attempts FROM trigger_outbox "
      "WHERE attempts < $2 ORDER BY id LIMIT $1",
      Params().integer(static_cast<std::int64_t>(max)).integer(kMaxTriggerAttempts));
  std::vector<OutboxEvent> events;
  events.reserve(static_cast<std::size_t>(rows.size()));
  for (int row = 0; row < rows.size(); ++row) {
    events.push_back({rows.integer(row, 0), std::string(rows.text(row, 1)),
                      std::string(rows.text(row, 2)), std::string(rows.text(row, 3)),
                      std::string(rows.text(row, 4)), rows.integer(row, 5),
                      static_cast<int>(rows.integer(row, 6))});
  }
  return events;
}

void record_event(Connection& db, const std::string& handler, const std::string& path,
                  const std::string& before, const std::string& after, std::int64_t sequence) {
  db.run(
      "INSERT INTO trigger_outbox (handler, path, before, after, sequence) "
      "VALUES ($1, $2, $3, $4, $5)",
      Params().text(handler).text(path).text(before).text(after).integer(sequence));
}

void finish_outbox_event(Connection& db, std::int64_t id, bool succeeded) {
  db.run(succeeded ? "DELETE FROM trigger_outbox WHERE id = $1"
                   : "UPDATE trigger_outbox SET attempts = attempts + 1 WHERE id = $1",
         Params().integer(id));
}

}  // namespace quorvel::store::postgres
