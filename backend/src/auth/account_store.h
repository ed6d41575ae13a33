// Accounts (e-mail, Argon2id hash, custom claims) and their refresh sessions, kept in the
// platform database. Refresh tokens are stored only as SHA-256 hashes.
#pragma once

#include "auth/result.h"
#include "auth/sqlite_db.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::auth {

struct Account {
  std::string uid;
  std::string email;
  std::string password_hash;
  nlohmann::json claims = nlohmann::json::object();  // custom claims, e.g. {"orgId": "acme"}
  bool disabled = false;
  std::int64_t tokens_valid_after = 0;  // ID tokens issued before this second are refused
  std::int64_t created_at = 0;
  std::int64_t last_sign_in_at = 0;
};

struct NewAccount {
  std::string email;     // any case; stored normalized
  std::string password;  // checked against the rules for new passwords
  nlohmann::json claims = nlohmann::json::object();
  std::optional<std::string> uid;  // generated when absent
};

class AccountStore {
 public:
  explicit AccountStore(std::shared_ptr<sqlite::Database> db);

  // Fails with invalid-argument (bad address or password) or already-exists (address taken).
  Result<Account> create(const NewAccount& account);
  [[nodiscard]] std::optional<Account> find_by_email(std::string_view email) const;
  [[nodiscard]] std::optional<Account> find_by_uid(std::string_view uid) const;

  // Replaces the password and revokes every session of the account.
  Status set_password(std::string_view uid, std::string_view password);
  // Merges `claims` into the custom claims; a null value removes that claim. Takes effect at the
  // next token refresh.
  Status merge_claims(std::string_view uid, const nlohmann::json& claims);
  // A disabled account cannot sign in or refresh; its ID tokens are refused at once.
  Status set_disabled(std::string_view uid, bool disabled);
  // Deletes the account and its sessions; its ID tokens are refused from now on.
  Status remove(std::string_view uid);
  void record_sign_in(std::string_view uid, std::int64_t now);

  // True when tokens of `uid` issued at `issued_at` must be refused.
  [[nodiscard]] bool is_revoked(const std::string& uid, std::int64_t issued_at) const;

  // Refresh sessions. Tokens are opaque, 256 random bits; only their hash is kept.
  std::string open_session(std::string_view uid, std::int64_t now);
  // The uid of a live session, touching its last use; nothing when unknown or revoked.
  std::optional<std::string> session_uid(std::string_view refresh_token, std::int64_t now);
  void close_session(std::string_view refresh_token);
  void close_all_sessions(std::string_view uid);

  [[nodiscard]] std::vector<Account> list() const;

 private:
  std::shared_ptr<sqlite::Database> db_;
};

// Idle refresh sessions expire after this long.
inline constexpr std::int64_t kSessionIdleSeconds = std::int64_t{90} * 24 * 3600;

}  // namespace quorvel::auth
