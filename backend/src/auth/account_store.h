// Accounts (e-mail, Argon2id hash, custom claims) and their refresh sessions, kept in the
// platform database. Refresh tokens are stored only as SHA-256 hashes.
#pragma once

#include "common/sqlite.h"
#include "common/status.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::auth {

struct Account {
  std::string uid;
  std::string email;
  std::string password_hash;
  nlohmann::json claims = nlohmann::json::object();  // custom claims, e.g. {"orgId": "acme"}
  bool disabled = false;
  std::int64_t tokens_valid_after = 0;  // ID tokens issued before this second are refused
  // ID tokens carry the generation they were minted in (the `gen` claim); any other is refused.
  // Every change of password, claims or disabled state moves to the next generation.
  std::int64_t token_generation = 0;
  std::int64_t created_at = 0;
  std::int64_t last_sign_in_at = 0;
};

// Refresh sessions end after this long without a refresh, and this long after the sign-in
// whatever their use.
inline constexpr std::int64_t kSessionIdleSeconds = std::int64_t{90} * 24 * 3600;
inline constexpr std::int64_t kSessionLifetimeSeconds = std::int64_t{180} * 24 * 3600;
// A retired refresh token sent again less than this many seconds after its exchange gets a
// successor too (a lost answer, two windows refreshing at once); later it ends its session.
inline constexpr std::int64_t kRefreshReuseGraceSeconds = 30;
// How long retired tokens are remembered, to recognise their reuse.
inline constexpr std::int64_t kRotatedTokenMemorySeconds = std::int64_t{14} * 24 * 3600;

enum class RotationOutcome {
  kRotated,  // `refresh_token` holds the successor
  kUnknown,  // never issued, signed out, or forgotten
  kExpired,  // idle too long or past the session's absolute lifetime: the session ended
  kReused,   // exchanged earlier already: a copy is in use, the session ended
};

struct RotationResult {
  RotationOutcome outcome = RotationOutcome::kUnknown;
  std::string uid;
  std::string refresh_token;
};

struct NewAccount {
  std::string email;     // any case; stored normalized
  std::string password;  // checked against the rules for new passwords
  nlohmann::json claims = nlohmann::json::object();
  std::optional<std::string> uid;  // generated when absent
};

class AccountStore {
 public:
  // `reuse_grace_seconds`: how soon after its exchange a retired refresh token still gets a
  // successor (kRefreshReuseGraceSeconds; tests shorten it).
  explicit AccountStore(std::shared_ptr<sqlite::Database> db,
                        std::int64_t reuse_grace_seconds = kRefreshReuseGraceSeconds);

  // Fails with invalid-argument (bad address or password) or already-exists (address taken).
  Result<Account> create(const NewAccount& account);
  // Creates all the accounts in one transaction, or none (same errors as create()). Accounts
  // given the same password share its hash (demo accounts).
  Result<std::vector<Account>> create_all(const std::vector<NewAccount>& accounts);
  [[nodiscard]] std::optional<Account> find_by_email(std::string_view email) const;
  [[nodiscard]] std::optional<Account> find_by_uid(std::string_view uid) const;

  // The calls below that change who may do what (password, claims, disabled state, deletion)
  // refuse the account's earlier ID tokens at once and record the change in a log that other
  // processes read (access_changes_after), then tell the listener given here.
  void on_access_change(std::function<void(const std::string& uid)> listener);

  // Replaces the password and revokes every session of the account.
  Status set_password(std::string_view uid, std::string_view password);
  // Merges `claims` into the custom claims; a null value removes that claim. The account's
  // earlier ID tokens are refused from now on; the next refresh carries the new claims.
  Status merge_claims(std::string_view uid, const nlohmann::json& claims);
  // A disabled account cannot sign in or refresh; its ID tokens are refused at once, and stay
  // refused once it is enabled again.
  Status set_disabled(std::string_view uid, bool disabled);
  // Deletes the account and its sessions; its ID tokens are refused from now on.
  Status remove(std::string_view uid);
  void record_sign_in(std::string_view uid, std::int64_t now);

  // True when a token of `uid` issued at `issued_at` in generation `generation` must be refused.
  [[nodiscard]] bool is_revoked(const std::string& uid, std::int64_t issued_at,
                                std::int64_t generation) const;

  // Refresh sessions. Tokens are opaque, 256 random bits; only their hash is kept. Every
  // exchange gives a new token and retires the old one; the tokens of one sign-in form a family
  // that ends as a whole (sign-out, reuse of a retired token, lifetime).
  std::string open_session(std::string_view uid, std::int64_t now);
  RotationResult rotate_session(std::string_view refresh_token, std::int64_t now);
  // Ends the session (the whole family) the token belongs to; unknown tokens are ignored.
  void close_session(std::string_view refresh_token);
  void close_all_sessions(std::string_view uid);
  // Forgets ended sessions, retired tokens and old access changes.
  void prune(std::int64_t now);

  // The log of access changes: its last sequence number, and the uids changed after `seq`
  // (which moves to the last one read).
  [[nodiscard]] std::int64_t last_access_change() const;
  std::vector<std::string> access_changes_after(std::int64_t& seq) const;

  [[nodiscard]] std::vector<Account> list() const;

 private:
  // Both run inside the caller's transaction.
  void revoke_tokens(std::string_view uid);
  void record_access_change(std::string_view uid);
  void announce_access_change(const std::string& uid);
  std::string insert_session(std::string_view uid, std::string_view family, std::int64_t started_at,
                             std::int64_t now);

  std::shared_ptr<sqlite::Database> db_;
  std::int64_t reuse_grace_seconds_;
  std::mutex listener_mutex_;
  std::function<void(const std::string&)> access_listener_;
};

// Account ids: 1 to 128 ASCII letters, digits, '-' and '_' (28 letters and digits when the server
// draws them). Ids built on a uid, such as check-ins' `{uid}_{weekKey}`, are parsed from the end.
inline constexpr std::size_t kMaxUidLength = 128;
bool is_valid_uid(std::string_view uid);

}  // namespace quorvel::auth
