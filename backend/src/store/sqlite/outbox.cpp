/*
 * Stores trigger events in a table until they are handled. record_event adds a row,
 * read_pending_events returns the oldest ones with attempts left, and finish_outbox_event settles
 * each by its id. Reading does not mark a row as taken, so an event is returned again until it is
 * finished.
 */
#include "store/sqlite/outbox.h"

namespace quorvel::store::sqlite {

std::vector<OutboxEvent> read_pending_events(quorvel::sqlite::Connection& db, std::size_t max) {
  auto statement = db.prepare(
      "SELECT id, handler, path, before, after, sequence, attempts FROM trigger_outbox "
      "WHERE attempts < ?2 ORDER BY id LIMIT ?1");
  // Parameters bind by number, not by place in the text: ?1 is the row limit, ?2 the attempt
  // ceiling.
  statement.bind(1, static_cast<std::int64_t>(max)).bind(2, std::int64_t{kMaxTriggerAttempts});
  std::vector<OutboxEvent> events;
  while (statement.step()) {
    events.push_back({statement.integer(0), std::string(statement.text_view(1)),
                      std::string(statement.text_view(2)), std::string(statement.text_view(3)),
                      std::string(statement.text_view(4)), statement.integer(5),
                      static_cast<int>(statement.integer(6))});
  }
  statement.reset();
  return events;
}

void record_event(quorvel::sqlite::Connection& db, const std::string& handler,
                  const std::string& path, const std::string& before, const std::string& after,
                  std::int64_t sequence) {
  auto statement = db.prepare(
      "INSERT INTO trigger_outbox (handler, path, before, after, sequence) VALUES (?1, ?2, ?3, "
      "?4, ?5)");
  statement.bind(1, handler).bind(2, path).bind(3, before).bind(4, after).bind(5, sequence);
  statement.step();
}

void finish_outbox_event(quorvel::sqlite::Connection& db, std::int64_t id, bool succeeded) {
  // Success removes the row. A failure only counts up, and once attempts reaches
  // kMaxTriggerAttempts the row stays in the table but is no longer read.
  auto statement =
      succeeded ? db.prepare("DELETE FROM trigger_outbox WHERE id = ?1")
                : db.prepare("UPDATE trigger_outbox SET attempts = attempts + 1 WHERE id = ?1");
  statement.bind(1, id);
  statement.step();
}

}  // namespace quorvel::store::sqlite
