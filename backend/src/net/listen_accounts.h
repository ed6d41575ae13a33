// Live-query connections signed in per account, capped: one account cannot hold a large share of
// the server's connections and hub work. Shared by every live-query thread.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace quorvel::net {

class ListenAccounts {
 public:
  explicit ListenAccounts(std::size_t max_per_account) : max_per_account_(max_per_account) {}

  // Counts one more connection for `uid`; false when it already has the most allowed.
  bool add(const std::string& uid);
  void remove(const std::string& uid);
  [[nodiscard]] std::size_t max_per_account() const { return max_per_account_; }

 private:
  const std::size_t max_per_account_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::size_t> open_;
};

}  // namespace quorvel::net
