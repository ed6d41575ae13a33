/*
 * Keeps queued mail in one SQLite table and moves each row from 'pending' to 'sent' or 'failed'.
 * enqueue inserts a row that is due at once, due reads the pending rows whose time has come, and
 * the caller reports each attempt back through mark_sent or mark_failed. Reading a row does not
 * claim it, so due returns the same message again until one of those two calls changes it. Each
 * method takes the database lock first.
 */
#include "mail/outbox.h"

namespace quorvel::mail {

Outbox::Outbox(std::shared_ptr<sqlite::Database> db) : db_(std::move(db)) {
  const auto lock = db_->lock();
  db_->exec(
      "CREATE TABLE IF NOT EXISTS mail_outbox ("
      " id INTEGER PRIMARY KEY AUTOINCREMENT, recipient TEXT NOT NULL, subject TEXT NOT NULL,"
      " text_body TEXT NOT NULL, html_body TEXT NOT NULL, state TEXT NOT NULL DEFAULT 'pending',"
      " attempts INTEGER NOT NULL DEFAULT 0, next_attempt_at INTEGER NOT NULL,"
      " created_at INTEGER NOT NULL, sent_at INTEGER, last_error TEXT);"
      "CREATE INDEX IF NOT EXISTS mail_outbox_due ON mail_outbox(state, next_attempt_at);");
}

std::int64_t Outbox::enqueue(const MailMessage& message, std::int64_t now) {
  const auto lock = db_->lock();
  db_->prepare(
         "INSERT INTO mail_outbox (recipient, subject, text_body, html_body, next_attempt_at,"
         " created_at) VALUES (?, ?, ?, ?, ?, ?)")
      .bind(1, message.to)
      .bind(2, message.subject)
      .bind(3, message.text)
      .bind(4, message.html)
      .bind(5, now)
      .bind(6, now)
      .run();
  // last_insert_rowid() belongs to the connection, so the lock taken above must cover both
  // statements; another insert in between would hand back its own id.
  auto id = db_->prepare("SELECT last_insert_rowid()");
  id.step();
  return id.integer(0);
}

std::vector<QueuedMail> Outbox::due(std::int64_t now, int limit) const {
  const auto lock = db_->lock();
  // Ordering by id keeps queue order: a retried message that is due again still comes before one
  // queued after it.
  auto rows = db_->prepare(
      "SELECT id, recipient, subject, text_body, html_body, attempts, created_at FROM mail_outbox"
      " WHERE state = 'pending' AND next_attempt_at <= ? ORDER BY id LIMIT ?");
  rows.bind(1, now).bind(2, limit);
  std::vector<QueuedMail> out;
  while (rows.step()) {
    out.push_back(QueuedMail{rows.integer(0),
                             {rows.text(1), rows.text(2), rows.text(3), rows.text(4)},
                             static_cast<int>(rows.integer(5)),
                             rows.integer(6)});
  }
  return out;
}

void Outbox::mark_sent(std::int64_t id, std::int64_t now) {
  const auto lock = db_->lock();
  db_->prepare(
         "UPDATE mail_outbox SET state = 'sent', sent_at = ?, attempts = attempts + 1 WHERE id = ?")
      .bind(1, now)
      .bind(2, id)
      .run();
}

void Outbox::mark_failed(std::int64_t id, const std::string& error,
                         std::optional<std::int64_t> retry_at) {
  const auto lock = db_->lock();
  // The flag is bound apart from the time, so a retry at 0 differs from no retry. A retry_at of
  // 500 leaves 'pending' with next attempt 500; nothing gives 'failed' with 0, a row that due does
  // not select.
  db_->prepare(
         "UPDATE mail_outbox SET attempts = attempts + 1, last_error = ?,"
         " state = CASE WHEN ? THEN 'pending' ELSE 'failed' END, next_attempt_at = ? WHERE id = ?")
      .bind(1, error)
      .bind(2, retry_at ? 1 : 0)
      .bind(3, retry_at.value_or(0))
      .bind(4, id)
      .run();
}

std::optional<MailState> Outbox::state(std::int64_t id) const {
  const auto lock = db_->lock();
  auto row = db_->prepare("SELECT state FROM mail_outbox WHERE id = ?");
  row.bind(1, id);
  if (!row.step()) return std::nullopt;
  const auto state = row.text(0);
  if (state == "sent") return MailState::kSent;
  if (state == "failed") return MailState::kFailed;
  return MailState::kPending;
}

// Includes messages still waiting for a later retry, which due would leave out.
int Outbox::pending_count() const {
  const auto lock = db_->lock();
  auto row = db_->prepare("SELECT COUNT(*) FROM mail_outbox WHERE state = 'pending'");
  row.step();
  return static_cast<int>(row.integer(0));
}

}  // namespace quorvel::mail
