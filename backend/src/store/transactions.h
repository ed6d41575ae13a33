// Open optimistic transactions: the versions each one read, until its commit or expiry.
#pragma once

#include "store/store.h"

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorvel::store {

class TransactionRegistry {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kLifetime = std::chrono::seconds(60);
  static constexpr std::size_t kMaxReads = 500;
  static constexpr std::size_t kMaxOpen = 100'000;

  // A new transaction id, or resource-exhausted when too many are open.
  Result<std::string> begin(Clock::time_point now = Clock::now());
  // Records a read; aborted when the transaction is unknown, expired or has read too much.
  Status record_read(const std::string& id, ReadVersion read, Clock::time_point now = Clock::now());
  // Ends the transaction and returns what it read; aborted when unknown or expired.
  Result<std::vector<ReadVersion>> finish(const std::string& id,
                                          Clock::time_point now = Clock::now());
  void rollback(const std::string& id);

 private:
  struct Open {
    Clock::time_point started;
    std::vector<ReadVersion> reads;
  };
  void sweep(Clock::time_point now);

  std::mutex mutex_;
  std::unordered_map<std::string, Open> open_;
};

}  // namespace quorvel::store
