/*
 * Counts connections per account under one mutex. Call remove() once per successful add() only:
 * after a refusal it would free another connection's place.
 */
#include "net/listen_accounts.h"

namespace quorvel::net {

bool ListenAccounts::add(const std::string& uid) {
  std::lock_guard lock(mutex_);
  auto& count = open_[uid];
  if (count >= max_per_account_) return false;
  ++count;
  return true;
}

void ListenAccounts::remove(const std::string& uid) {
  std::lock_guard lock(mutex_);
  const auto it = open_.find(uid);
  if (it == open_.end()) return;
  if (--it->second == 0) open_.erase(it);
}

}  // namespace quorvel::net
