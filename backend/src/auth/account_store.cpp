#include "auth/account_store.h"

#include "auth/base64url.h"
#include "auth/email_address.h"
#include "auth/id_token.h"
#include "auth/password.h"

#include <sodium.h>

namespace quorvel::auth {

namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
  uid TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  claims TEXT NOT NULL DEFAULT '{}',
  disabled INTEGER NOT NULL DEFAULT 0,
  tokens_valid_after INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  last_sign_in_at INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS deleted_accounts (
  uid TEXT PRIMARY KEY,
  deleted_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS refresh_sessions (
  token_hash TEXT PRIMARY KEY,
  uid TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  last_used_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS refresh_sessions_uid ON refresh_sessions(uid);
)sql";

constexpr const char* kColumns =
    "uid, email, password_hash, claims, disabled, tokens_valid_after, created_at, last_sign_in_at";

Account read_account(const sqlite::Statement& row) {
  Account account;
  account.uid = row.text(0);
  account.email = row.text(1);
  account.password_hash = row.text(2);
  account.claims = nlohmann::json::parse(row.text(3), nullptr, false);
  if (!account.claims.is_object()) account.claims = nlohmann::json::object();
  account.disabled = row.integer(4) != 0;
  account.tokens_valid_after = row.integer(5);
  account.created_at = row.integer(6);
  account.last_sign_in_at = row.integer(7);
  return account;
}

std::string new_uid() {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string uid(28, 'a');
  for (char& c : uid) c = kAlphabet[randombytes_uniform(kAlphabet.size())];
  return uid;
}

Error not_found() { return Error{"not-found", "Compte introuvable."}; }

}  // namespace

AccountStore::AccountStore(std::shared_ptr<sqlite::Database> db) : db_(std::move(db)) {
  const auto lock = db_->lock();
  db_->exec(kSchema);
}

Result<Account> AccountStore::create(const NewAccount& request) {
  const auto email = normalize_email(request.email);
  if (!email) return Error{"invalid-argument", "Adresse email invalide."};
  if (auto rule = check_new_password(request.password); !rule.ok()) return rule.error();
  if (request.uid && (request.uid->empty() || request.uid->size() > 128 ||
                      request.uid->find('/') != std::string::npos)) {
    return Error{"invalid-argument", "Identifiant de compte invalide."};
  }
  auto hash = hash_password(request.password);
  if (!hash.ok()) return hash.error();

  Account account;
  account.uid = request.uid.value_or(new_uid());
  account.email = *email;
  account.password_hash = std::move(hash).value();
  account.claims = request.claims.is_object() ? request.claims : nlohmann::json::object();
  account.created_at = epoch_seconds();

  sqlite::Transaction transaction(*db_);
  auto taken = db_->prepare("SELECT 1 FROM accounts WHERE email = ?1 OR uid = ?2");
  taken.bind(1, account.email).bind(2, account.uid);
  if (taken.step()) return Error{"already-exists", "Un compte existe déjà pour cette adresse."};
  db_->prepare(
         "INSERT INTO accounts (uid, email, password_hash, claims, created_at) VALUES (?,?,?,?,?)")
      .bind(1, account.uid)
      .bind(2, account.email)
      .bind(3, account.password_hash)
      .bind(4, account.claims.dump())
      .bind(5, account.created_at)
      .run();
  db_->prepare("DELETE FROM deleted_accounts WHERE uid = ?").bind(1, account.uid).run();
  transaction.commit();
  return account;
}

std::optional<Account> AccountStore::find_by_email(std::string_view email) const {
  const auto normalized = normalize_email(email);
  if (!normalized) return std::nullopt;
  const auto lock = db_->lock();
  auto row = db_->prepare(std::string("SELECT ") + kColumns + " FROM accounts WHERE email = ?");
  row.bind(1, *normalized);
  if (!row.step()) return std::nullopt;
  return read_account(row);
}

std::optional<Account> AccountStore::find_by_uid(std::string_view uid) const {
  const auto lock = db_->lock();
  auto row = db_->prepare(std::string("SELECT ") + kColumns + " FROM accounts WHERE uid = ?");
  row.bind(1, uid);
  if (!row.step()) return std::nullopt;
  return read_account(row);
}

Status AccountStore::set_password(std::string_view uid, std::string_view password) {
  if (auto rule = check_new_password(password); !rule.ok()) return rule.error();
  auto hash = hash_password(password);
  if (!hash.ok()) return hash.error();
  sqlite::Transaction transaction(*db_);
  const int changed =
      db_->prepare("UPDATE accounts SET password_hash = ?, tokens_valid_after = ? WHERE uid = ?")
          .bind(1, hash.value())
          .bind(2, epoch_seconds())
          .bind(3, uid)
          .run();
  if (changed == 0) return not_found();
  db_->prepare("DELETE FROM refresh_sessions WHERE uid = ?").bind(1, uid).run();
  transaction.commit();
  return ok_status();
}

Status AccountStore::merge_claims(std::string_view uid, const nlohmann::json& claims) {
  if (!claims.is_object()) return Error{"invalid-argument", "Les droits doivent être un objet."};
  sqlite::Transaction transaction(*db_);
  auto row = db_->prepare("SELECT claims FROM accounts WHERE uid = ?");
  row.bind(1, uid);
  if (!row.step()) return not_found();
  auto current = nlohmann::json::parse(row.text(0), nullptr, false);
  if (!current.is_object()) current = nlohmann::json::object();
  current.merge_patch(claims);
  db_->prepare("UPDATE accounts SET claims = ? WHERE uid = ?")
      .bind(1, current.dump())
      .bind(2, uid)
      .run();
  transaction.commit();
  return ok_status();
}

Status AccountStore::set_disabled(std::string_view uid, bool disabled) {
  sqlite::Transaction transaction(*db_);
  const int changed = db_->prepare("UPDATE accounts SET disabled = ? WHERE uid = ?")
                          .bind(1, disabled ? 1 : 0)
                          .bind(2, uid)
                          .run();
  if (changed == 0) return not_found();
  if (disabled) db_->prepare("DELETE FROM refresh_sessions WHERE uid = ?").bind(1, uid).run();
  transaction.commit();
  return ok_status();
}

Status AccountStore::remove(std::string_view uid) {
  sqlite::Transaction transaction(*db_);
  const int changed = db_->prepare("DELETE FROM accounts WHERE uid = ?").bind(1, uid).run();
  if (changed == 0) return not_found();
  db_->prepare("DELETE FROM refresh_sessions WHERE uid = ?").bind(1, uid).run();
  db_->prepare("INSERT OR REPLACE INTO deleted_accounts (uid, deleted_at) VALUES (?, ?)")
      .bind(1, uid)
      .bind(2, epoch_seconds())
      .run();
  transaction.commit();
  return ok_status();
}

void AccountStore::record_sign_in(std::string_view uid, std::int64_t now) {
  const auto lock = db_->lock();
  db_->prepare("UPDATE accounts SET last_sign_in_at = ? WHERE uid = ?")
      .bind(1, now)
      .bind(2, uid)
      .run();
}

bool AccountStore::is_revoked(const std::string& uid, std::int64_t issued_at) const {
  const auto lock = db_->lock();
  auto account = db_->prepare("SELECT disabled, tokens_valid_after FROM accounts WHERE uid = ?");
  account.bind(1, uid);
  if (account.step()) return account.integer(0) != 0 || issued_at < account.integer(1);
  // Tokens minted for a uid without an account (administration, tests) stay valid unless that
  // uid belonged to a deleted account.
  auto deleted = db_->prepare("SELECT 1 FROM deleted_accounts WHERE uid = ?");
  deleted.bind(1, uid);
  return deleted.step();
}

std::string AccountStore::open_session(std::string_view uid, std::int64_t now) {
  std::string token = "rt." + random_token(32);
  const auto lock = db_->lock();
  db_->prepare(
         "INSERT INTO refresh_sessions (token_hash, uid, created_at, last_used_at) VALUES "
         "(?,?,?,?)")
      .bind(1, sha256_hex(token))
      .bind(2, uid)
      .bind(3, now)
      .bind(4, now)
      .run();
  return token;
}

std::optional<std::string> AccountStore::session_uid(std::string_view refresh_token,
                                                     std::int64_t now) {
  const auto hash = sha256_hex(refresh_token);
  sqlite::Transaction transaction(*db_);
  auto row = db_->prepare("SELECT uid, last_used_at FROM refresh_sessions WHERE token_hash = ?");
  row.bind(1, hash);
  if (!row.step()) return std::nullopt;
  auto uid = row.text(0);
  if (now - row.integer(1) > kSessionIdleSeconds) {
    db_->prepare("DELETE FROM refresh_sessions WHERE token_hash = ?").bind(1, hash).run();
    transaction.commit();
    return std::nullopt;
  }
  db_->prepare("UPDATE refresh_sessions SET last_used_at = ? WHERE token_hash = ?")
      .bind(1, now)
      .bind(2, hash)
      .run();
  transaction.commit();
  return uid;
}

void AccountStore::close_session(std::string_view refresh_token) {
  const auto lock = db_->lock();
  db_->prepare("DELETE FROM refresh_sessions WHERE token_hash = ?")
      .bind(1, sha256_hex(refresh_token))
      .run();
}

void AccountStore::close_all_sessions(std::string_view uid) {
  const auto lock = db_->lock();
  db_->prepare("DELETE FROM refresh_sessions WHERE uid = ?").bind(1, uid).run();
}

std::vector<Account> AccountStore::list() const {
  const auto lock = db_->lock();
  auto rows = db_->prepare(std::string("SELECT ") + kColumns + " FROM accounts ORDER BY email");
  std::vector<Account> accounts;
  while (rows.step()) accounts.push_back(read_account(rows));
  return accounts;
}

}  // namespace quorvel::auth
