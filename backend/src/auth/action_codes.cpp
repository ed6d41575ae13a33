/*
 * Issues single-use codes that carry a JSON payload and stores only their SHA-256 hashes. issue()
 * returns the clear code once; peek() reads its payload without spending it, and consume() does
 * the same and marks it used. A NULL used_at means a code is still open.
 */
#include "auth/action_codes.h"

#include "common/base64url.h"

namespace quorvel::auth {

ActionCodes::ActionCodes(std::shared_ptr<sqlite::Database> db) : db_(std::move(db)) {
  const auto lock = db_->lock();
  db_->exec(
      "CREATE TABLE IF NOT EXISTS action_codes ("
      " code_hash TEXT PRIMARY KEY, kind TEXT NOT NULL, payload TEXT NOT NULL,"
      " created_at INTEGER NOT NULL, expires_at INTEGER NOT NULL, used_at INTEGER)");
}

// With now 1000 and a lifetime of 3600, the code works up to second 4599 and is refused at 4600.
std::string ActionCodes::issue(std::string_view kind, const nlohmann::json& payload,
                               std::int64_t now, std::int64_t lifetime_seconds) {
  std::string code = random_token(32);
  const auto lock = db_->lock();
  db_->prepare(
         "INSERT INTO action_codes (code_hash, kind, payload, created_at, expires_at)"
         " VALUES (?, ?, ?, ?, ?)")
      .bind(1, sha256_hex(code))
      .bind(2, kind)
      .bind(3, payload.dump())
      .bind(4, now)
      .bind(5, now + lifetime_seconds)
      .run();
  // Expired codes are useless; drop those older than a month.
  db_->prepare("DELETE FROM action_codes WHERE expires_at < ?")
      .bind(1, now - std::int64_t{30} * 24 * 3600)
      .run();
  return code;
}

// An unknown, used or expired code and one of another kind all give the same empty result.
std::optional<nlohmann::json> ActionCodes::peek(std::string_view kind, std::string_view code,
                                                std::int64_t now) const {
  const auto lock = db_->lock();
  auto row = db_->prepare(
      "SELECT payload FROM action_codes WHERE code_hash = ? AND kind = ? AND used_at IS NULL"
      " AND expires_at > ?");
  row.bind(1, sha256_hex(code)).bind(2, kind).bind(3, now);
  if (!row.step()) return std::nullopt;
  return nlohmann::json::parse(row.text(0), nullptr, false);
}

// Checking and marking share one transaction, so of two simultaneous attempts only one gets the
// payload.
std::optional<nlohmann::json> ActionCodes::consume(std::string_view kind, std::string_view code,
                                                   std::int64_t now) {
  sqlite::Transaction transaction(*db_);
  auto payload = peek(kind, code, now);
  if (!payload) return std::nullopt;
  db_->prepare("UPDATE action_codes SET used_at = ? WHERE code_hash = ?")
      .bind(1, now)
      .bind(2, sha256_hex(code))
      .run();
  transaction.commit();
  return payload;
}

// Withdraws open codes whose top-level payload field equals `value`; field "uid" becomes the JSON
// path "$.uid". Writing 0 rather than a time makes used_at non-NULL, which is enough for peek() to
// refuse the code.
void ActionCodes::revoke_matching(std::string_view kind, std::string_view field,
                                  std::string_view value) {
  const auto lock = db_->lock();
  db_->prepare(
         "UPDATE action_codes SET used_at = 0 WHERE kind = ? AND used_at IS NULL"
         " AND json_extract(payload, '$.' || ?) = ?")
      .bind(1, kind)
      .bind(2, field)
      .bind(3, value)
      .run();
}

}  // namespace quorvel::auth
