// Reads the account store's log of access changes every second and tells the live connections,
// so that changes made by another process on the same data folder (the administration commands)
// end the affected sessions within about a second. Changes made in this process are signalled at
// once by the store itself; the watcher repeats them, which costs one more token check.
#pragma once

#include "auth/access_signals.h"
#include "auth/account_store.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace quorvel::auth {

class AccessChangeWatcher {
 public:
  AccessChangeWatcher(AccountStore& accounts, const AccessSignals& signals,
                      std::chrono::milliseconds interval = std::chrono::seconds(1));
  ~AccessChangeWatcher();
  AccessChangeWatcher(const AccessChangeWatcher&) = delete;
  AccessChangeWatcher& operator=(const AccessChangeWatcher&) = delete;

  void start();
  void stop();

 private:
  void run();

  AccountStore& accounts_;
  const AccessSignals& signals_;
  std::chrono::milliseconds interval_;
  std::int64_t seen_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quorvel::auth
