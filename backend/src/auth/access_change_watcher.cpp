/*
 * A background thread polls the account store for access changes and passes each uid to the
 * signals. mutex_ guards stopping_, and wake_ cuts the wait short; seen_ is set before the thread
 * starts and is used by that thread alone afterwards.
 */
#include "auth/access_change_watcher.h"

#include <spdlog/spdlog.h>

namespace quorvel::auth {

AccessChangeWatcher::AccessChangeWatcher(AccountStore& accounts, const AccessSignals& signals,
                                         std::chrono::milliseconds interval)
    : accounts_(accounts), signals_(signals), interval_(interval) {}

AccessChangeWatcher::~AccessChangeWatcher() { stop(); }

void AccessChangeWatcher::start() {
  if (thread_.joinable()) return;
  // Changes before the start concern no connection of this process.
  seen_ = accounts_.last_access_change();
  stopping_ = false;
  thread_ = std::thread([this] { run(); });
}

void AccessChangeWatcher::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void AccessChangeWatcher::run() {
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, interval_, [this] { return stopping_; })) {
    // Released during the read and the listeners' calls, so stop() can set its flag meanwhile.
    lock.unlock();
    try {
      for (const auto& uid : accounts_.access_changes_after(seen_)) signals_.notify(uid);
    } catch (const std::exception& failure) {
      // A failed read does not end the thread; the next interval tries again.
      spdlog::warn("cannot read the access changes: {}", failure.what());
    }
    lock.lock();
  }
}

}  // namespace quorvel::auth
