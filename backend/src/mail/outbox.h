// The mail outbox: messages are queued in the platform database in the same step as the action
// that sends them, then delivered by MailDelivery. Nothing queued is lost on restart.
#pragma once

#include "common/sqlite.h"
#include "mail/mail_message.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::mail {

struct QueuedMail {
  std::int64_t id = 0;
  MailMessage message;
  int attempts = 0;
  std::int64_t created_at = 0;
};

enum class MailState { kPending, kSent, kFailed };

class Outbox {
 public:
  explicit Outbox(std::shared_ptr<sqlite::Database> db);

  // Queues the message for delivery now; returns its id.
  std::int64_t enqueue(const MailMessage& message, std::int64_t now);
  // Messages due at `now`, oldest first.
  [[nodiscard]] std::vector<QueuedMail> due(std::int64_t now, int limit) const;
  void mark_sent(std::int64_t id, std::int64_t now);
  // Records a failed attempt; the message is tried again at `retry_at`, or given up when nothing.
  void mark_failed(std::int64_t id, const std::string& error, std::optional<std::int64_t> retry_at);

  [[nodiscard]] std::optional<MailState> state(std::int64_t id) const;
  [[nodiscard]] int pending_count() const;

 private:
  std::shared_ptr<sqlite::Database> db_;
};

}  // namespace quorvel::mail
