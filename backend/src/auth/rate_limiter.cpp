/*
 * Stores one row per event and counts the rows of a key inside the window, so a limit loosens
 * gradually as single events age out.
 */
#include "auth/rate_limiter.h"

namespace quorvel::auth {

RateLimiter::RateLimiter(std::shared_ptr<sqlite::Database> db) : db_(std::move(db)) {
  const auto lock = db_->lock();
  db_->exec(
      "CREATE TABLE IF NOT EXISTS rate_events (key TEXT NOT NULL, at INTEGER NOT NULL);"
      "CREATE INDEX IF NOT EXISTS rate_events_key_at ON rate_events(key, at);");
}

bool RateLimiter::is_limited(std::string_view key, const RateRule& rule, std::int64_t now) const {
  const auto lock = db_->lock();
  // The bound is strict: with a 3600-second window, an event at 1000 counts until 4599 and no
  // longer at 4600.
  auto count = db_->prepare("SELECT COUNT(*) FROM rate_events WHERE key = ? AND at > ?");
  count.bind(1, key).bind(2, now - rule.window_seconds);
  count.step();
  return count.integer(0) >= rule.max_events;
}

void RateLimiter::record(std::string_view key, std::int64_t now) {
  const auto lock = db_->lock();
  db_->prepare("INSERT INTO rate_events (key, at) VALUES (?, ?)").bind(1, key).bind(2, now).run();
}

void RateLimiter::clear(std::string_view key) {
  const auto lock = db_->lock();
  db_->prepare("DELETE FROM rate_events WHERE key = ?").bind(1, key).run();
}

void RateLimiter::prune(std::int64_t now, std::int64_t max_window_seconds) {
  const auto lock = db_->lock();
  // `max_window_seconds` must cover the longest rule in use, or events that still count would be
  // deleted.
  db_->prepare("DELETE FROM rate_events WHERE at <= ?").bind(1, now - max_window_seconds).run();
}

}  // namespace quorvel::auth
