/*
 * Sends due outbox messages from a worker thread and records each result in the outbox. The thread
 * makes a pass, then sleeps until woken, stopped or two seconds have gone by. The outbox is held
 * by reference and must outlive this object.
 */
#include "mail/mail_delivery.h"

#include "common/clock.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>

namespace quorvel::mail {

std::int64_t retry_delay(int failed_attempts) {
  // Failures 1, 2 and 3 give 30, 60 and 120 seconds. The clamp bounds the shift for any input;
  // from the eighth failure 3840 is cut to 3600.
  const int exponent = std::clamp(failed_attempts - 1, 0, 7);
  return std::min<std::int64_t>(std::int64_t{30} << exponent, 3600);
}

// The transport is built from the member, since the parameter has already been moved from.
MailDelivery::MailDelivery(Outbox& outbox, MailSettings settings)
    : outbox_(outbox), settings_(std::move(settings)), transport_(make_transport(settings_)) {}

MailDelivery::~MailDelivery() { stop(); }

void MailDelivery::start() {
  if (worker_.joinable()) return;
  stopping_ = false;
  worker_ = std::thread([this] { run(); });
}

void MailDelivery::stop() {
  {
    const std::lock_guard guard(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void MailDelivery::wake() {
  {
    const std::lock_guard guard(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

int MailDelivery::deliver_due() {
  int delivered = 0;
  const auto now = epoch_seconds();
  for (const auto& mail : outbox_.due(now, 20)) {
    // Built from the row, not the sending time, so a retry carries the same Message-ID.
    const std::string message_id =
        "mail-" + std::to_string(mail.id) + "-" + std::to_string(mail.created_at) + "@quorvel";
    const auto eml = render_eml(mail.message, settings_.from, mail.created_at, message_id);
    const auto result = transport_->deliver(mail.id, mail.message, eml);
    if (result.ok()) {
      outbox_.mark_sent(mail.id, epoch_seconds());
      ++delivered;
      continue;
    }
    const int failed = mail.attempts + 1;
    std::optional<std::int64_t> retry_at;
    // Left empty at the eighth failure, which tells the outbox there is no further try.
    if (failed < kMaxDeliveryAttempts) retry_at = epoch_seconds() + retry_delay(failed);
    spdlog::warn("mail {} not delivered (attempt {}): {}", mail.id, failed, result.message());
    outbox_.mark_failed(mail.id, result.message(), retry_at);
  }
  return delivered;
}

void MailDelivery::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Cleared before the pass, so a wake() during it is not lost.
    woken_ = false;
    lock.unlock();
    try {
      deliver_due();
    } catch (const std::exception& failure) {
      spdlog::error("mail delivery failed: {}", failure.what());
    }
    lock.lock();
    wake_.wait_for(lock, std::chrono::seconds(2), [this] { return stopping_ || woken_; });
  }
}

}  // namespace quorvel::mail
