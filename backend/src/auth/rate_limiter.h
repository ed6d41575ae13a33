// Sliding-window counters of failed attempts, kept in the platform database so that a restart
// does not reset them.
#pragma once

#include "common/sqlite.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace quorvel::auth {

struct RateRule {
  std::int64_t window_seconds = 900;
  int max_events = 5;
};

class RateLimiter {
 public:
  explicit RateLimiter(std::shared_ptr<sqlite::Database> db);

  // True when `key` already has `rule.max_events` events in the window ending at `now`.
  [[nodiscard]] bool is_limited(std::string_view key, const RateRule& rule, std::int64_t now) const;
  void record(std::string_view key, std::int64_t now);
  void clear(std::string_view key);
  // Forgets events older than `max_window_seconds`.
  void prune(std::int64_t now, std::int64_t max_window_seconds);

 private:
  std::shared_ptr<sqlite::Database> db_;
};

}  // namespace quorvel::auth
