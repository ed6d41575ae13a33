// Open optimistic transactions: the versions each one read, until its commit or expiry.
//
// Each transaction belongs to the caller that began it (its uid) and only that caller may use it.
// A caller holds at most kMaxOpenPerCaller at once and the server kMaxOpen. Transactions expire
// kLifetime after they began; they are kept in the order they began, so the expired ones are
// always at the front and dropping them costs constant time per transaction, whatever the number
// open.
#pragma once

#include "store/store.h"

#include <chrono>
#include <list>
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
  static constexpr std::size_t kMaxOpenPerCaller = 100;
  static constexpr std::size_t kMaxOpen = 100'000;

  // A new transaction id for `owner`, or resource-exhausted when the owner (or the server) has
  // too many open.
  Result<std::string> begin(const std::string& owner, Clock::time_point now = Clock::now());
  // Records a read; aborted when the transaction is unknown, someone else's, expired or has read
  // too much.
  Status record_read(const std::string& owner, const std::string& id, ReadVersion read,
                     Clock::time_point now = Clock::now());
  // Ends the transaction and returns what it read; aborted when unknown, someone else's or
  // expired.
  Result<std::vector<ReadVersion>> finish(const std::string& owner, const std::string& id,
                                          Clock::time_point now = Clock::now());
  void rollback(const std::string& owner, const std::string& id);
  // Transactions open now (expired ones not yet dropped included).
  [[nodiscard]] std::size_t open_count();

 private:
  struct Open {
    std::string owner;
    Clock::time_point started;
    std::vector<ReadVersion> reads;
    std::list<std::string>::iterator in_order;
  };
  using Entry = std::unordered_map<std::string, Open>::iterator;

  // Drops the transactions whose lifetime is over, oldest first.
  void expire(Clock::time_point now);
  void erase(Entry entry);
  // The owner's open transaction `id`, or end() when unknown, someone else's or expired.
  Entry find(const std::string& owner, const std::string& id, Clock::time_point now);

  std::mutex mutex_;
  std::unordered_map<std::string, Open> open_;
  std::list<std::string> by_start_;  // ids in the order they began
  std::unordered_map<std::string, std::size_t> per_owner_;
};

}  // namespace quorvel::store
