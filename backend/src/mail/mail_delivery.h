// Delivers the outbox on its own thread: due messages are sent oldest first; a failed attempt is
// retried with exponential back-off (30 s doubling, at most one hour) and given up after 8 tries.
#pragma once

#include "mail/outbox.h"
#include "mail/transport.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace quorvel::mail {

inline constexpr int kMaxDeliveryAttempts = 8;

// Seconds to wait after the given number of failed attempts.
std::int64_t retry_delay(int failed_attempts);

class MailDelivery {
 public:
  MailDelivery(Outbox& outbox, MailSettings settings);
  ~MailDelivery();
  MailDelivery(const MailDelivery&) = delete;
  MailDelivery& operator=(const MailDelivery&) = delete;

  void start();
  void stop();
  // Asks the worker to look at the outbox now (after an enqueue).
  void wake();
  // Delivers what is due once, on the calling thread; returns how many were delivered.
  int deliver_due();

 private:
  void run();

  Outbox& outbox_;
  MailSettings settings_;
  std::unique_ptr<Transport> transport_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool woken_ = false;
  std::thread worker_;
};

}  // namespace quorvel::mail
