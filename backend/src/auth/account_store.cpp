/*
 * Keeps accounts, refresh sessions and a log of access changes in SQLite tables. Changes to a
 * password, claims, disabled state or existence run in one transaction that also logs the uid; the
 * in-process listener is called only after the commit, while other processes poll the log by
 * sequence number. ID tokens are judged by comparing their issue time and generation with the
 * account row, so one counter increment refuses all earlier ones. Refresh tokens form families: an
 * exchange retires the presented row and inserts a successor, and the retired row stays so that a
 * later reuse can be recognised and end the family.
 */
#include "auth/account_store.h"

#include "auth/email_address.h"
#include "auth/password.h"
#include "common/base64url.h"
#include "common/clock.h"
#include "common/plain_id.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

namespace quorvel::auth {

namespace {

// In refresh_sessions a NULL rotated_at marks a live token and a time marks a retired one.
// AUTOINCREMENT matters in access_changes: a seq is not handed out again after prune() deletes
// rows, so a reader's saved position stays meaningful.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
  uid TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  claims TEXT NOT NULL DEFAULT '{}',
  disabled INTEGER NOT NULL DEFAULT 0,
  tokens_valid_after INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  last_sign_in_at INTEGER NOT NULL DEFAULT 0,
  token_generation INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS deleted_accounts (
  uid TEXT PRIMARY KEY,
  deleted_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS refresh_sessions (
  token_hash TEXT PRIMARY KEY,
  uid TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  last_used_at INTEGER NOT NULL,
  family TEXT,
  started_at INTEGER,
  rotated_at INTEGER
);
CREATE INDEX IF NOT EXISTS refresh_sessions_uid ON refresh_sessions(uid);
CREATE TABLE IF NOT EXISTS access_changes (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  uid TEXT NOT NULL,
  at INTEGER NOT NULL
);
)sql";

// Columns added after the first release, for data folders created before them.
constexpr std::array<std::array<const char*, 3>, 4> kAddedColumns{{
    {"accounts", "token_generation", "INTEGER NOT NULL DEFAULT 0"},
    {"refresh_sessions", "family", "TEXT"},
    {"refresh_sessions", "started_at", "INTEGER"},
    {"refresh_sessions", "rotated_at", "INTEGER"},
}};

// Runs after the missing columns are added, since older tables lack `family` and the index could
// not be built on it in kSchema. Each old session becomes a family of one, named by its own token
// hash and started when it was created. On later starts the updates match no rows.
constexpr const char* kUpgrade = R"sql(
UPDATE refresh_sessions SET family = token_hash WHERE family IS NULL;
UPDATE refresh_sessions SET started_at = created_at WHERE started_at IS NULL;
CREATE INDEX IF NOT EXISTS refresh_sessions_family ON refresh_sessions(family);
)sql";

// The log of access changes only has to outlast the watchers' polling.
constexpr std::int64_t kAccessChangeMemorySeconds = std::int64_t{24} * 3600;

bool has_column(sqlite::Database& db, const char* table, const char* column) {
  auto columns = db.prepare(std::string("PRAGMA table_info(") + table + ")");
  while (columns.step()) {
    if (columns.text(1) == column) return true;
  }
  return false;
}

// read_account() reads these by position, so a change of order or a new column must be made in
// both places.
constexpr const char* kColumns =
    "uid, email, password_hash, claims, disabled, tokens_valid_after, created_at, last_sign_in_at, "
    "token_generation";

// Expects a row selected with kColumns and already stepped to.
Account read_account(const sqlite::Statement& row) {
  Account account;
  account.uid = row.text(0);
  account.email = row.text(1);
  account.password_hash = row.text(2);
  // Parsing with exceptions off yields a discarded value for malformed text; that, like any other
  // non-object, becomes {} so that callers can rely on an object.
  account.claims = nlohmann::json::parse(row.text(3), nullptr, false);
  if (!account.claims.is_object()) account.claims = nlohmann::json::object();
  account.disabled = row.integer(4) != 0;
  account.tokens_valid_after = row.integer(5);
  account.created_at = row.integer(6);
  account.last_sign_in_at = row.integer(7);
  account.token_generation = row.integer(8);
  return account;
}

// Draws 28 characters from 62, about 166 bits. randombytes_uniform avoids the bias a plain modulo
// would give. Uniqueness is not checked here but by the lookup in create_all().
std::string new_uid() {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string uid(28, 'a');
  for (char& c : uid) c = kAlphabet[randombytes_uniform(kAlphabet.size())];
  return uid;
}

Status not_found() { return Status{Code::kNotFound, "Compte introuvable."}; }

}  // namespace

bool is_valid_uid(std::string_view uid) { return is_plain_id(uid, kMaxUidLength); }

// Tables, added columns and backfill share one transaction, in that order: the ALTERs need the
// tables to exist, and the upgrade needs the columns.
AccountStore::AccountStore(std::shared_ptr<sqlite::Database> db, std::int64_t reuse_grace_seconds)
    : db_(std::move(db)), reuse_grace_seconds_(reuse_grace_seconds) {
  sqlite::Transaction transaction(*db_);
  db_->exec(kSchema);
  for (const auto& [table, column, declaration] : kAddedColumns) {
    if (!has_column(*db_, table, column)) {
      db_->exec(std::string("ALTER TABLE ") + table + " ADD COLUMN " + column + " " + declaration);
    }
  }
  db_->exec(kUpgrade);
  transaction.commit();
}

// Holds a single listener: a second call replaces the first, and an empty function turns the
// notification off.
void AccountStore::on_access_change(std::function<void(const std::string& uid)> listener) {
  std::lock_guard lock(listener_mutex_);
  access_listener_ = std::move(listener);
}

void AccountStore::record_access_change(std::string_view uid) {
  db_->prepare("INSERT INTO access_changes (uid, at) VALUES (?, ?)")
      .bind(1, uid)
      .bind(2, epoch_seconds())
      .run();
}

// Moving the counter from 3 to 4, for example, makes is_revoked() refuse every token carrying 3,
// whatever its issue time. Refresh sessions are left alone; callers that want them gone delete
// them themselves.
void AccountStore::revoke_tokens(std::string_view uid) {
  db_->prepare("UPDATE accounts SET token_generation = token_generation + 1 WHERE uid = ?")
      .bind(1, uid)
      .run();
  record_access_change(uid);
}

// Call after the commit, so that the listener finds the new state. It is copied under the mutex
// and called outside it, which lets it call on_access_change() without deadlocking and keeps a
// slow listener from blocking others.
void AccountStore::announce_access_change(const std::string& uid) {
  std::function<void(const std::string&)> listener;
  {
    std::lock_guard lock(listener_mutex_);
    listener = access_listener_;
  }
  if (listener) listener(uid);
}

// A successful create_all() returns one account per request, so front() exists here.
Result<Account> AccountStore::create(const NewAccount& request) {
  auto created = create_all({request});
  if (!created.ok()) return created.status();
  return std::move(created.value().front());
}

// Works in two passes: the first validates and builds the accounts in memory, the second writes
// them. One bad request therefore rejects the whole batch before the database is touched.
Result<std::vector<Account>> AccountStore::create_all(const std::vector<NewAccount>& requests) {
  // Everything is checked, and the passwords hashed, before anything is written.
  std::vector<Account> accounts;
  std::map<std::string, std::string, std::less<>> hashes;  // one hash per distinct password
  const auto now = epoch_seconds();
  for (const auto& request : requests) {
    const auto email = normalize_email(request.email);
    if (!email) return Status{Code::kInvalidArgument, "Adresse email invalide."};
    if (auto rule = check_new_password(request.password); !rule.ok()) return rule;
    if (request.uid && !is_valid_uid(*request.uid)) {
      return Status{Code::kInvalidArgument,
                    "Identifiant de compte invalide : lettres, chiffres, « - » et « _ » seulement, "
                    "128 caractères au plus."};
    }
    // Hashing is deliberately slow, so a password repeated in the batch is hashed once and its
    // hash reused.
    auto hash = hashes.find(request.password);
    if (hash == hashes.end()) {
      auto hashed = hash_password(request.password);
      if (!hashed.ok()) return hashed.status();
      hash = hashes.emplace(request.password, std::move(hashed).value()).first;
    }
    Account account;
    account.uid = request.uid.value_or(new_uid());
    account.email = *email;
    account.password_hash = hash->second;
    account.claims = request.claims.is_object() ? request.claims : nlohmann::json::object();
    account.created_at = now;
    accounts.push_back(std::move(account));
  }

  // Opened only now so that the hashing above does not hold up other users of the database.
  sqlite::Transaction transaction(*db_);
  for (const auto& account : accounts) {
    // Runs inside the loop, so it also sees rows inserted earlier in this batch: two requests with
    // the same address fail at the second, and the return without commit keeps neither.
    auto taken = db_->prepare("SELECT 1 FROM accounts WHERE email = ?1 OR uid = ?2");
    taken.bind(1, account.email).bind(2, account.uid);
    if (taken.step()) {
      return Status{Code::kAlreadyExists,
                    "Un compte existe déjà pour cette adresse.",
                    {{"email", account.email}}};
    }
    db_->prepare(
           "INSERT INTO accounts (uid, email, password_hash, claims, created_at) VALUES "
           "(?,?,?,?,?)")
        .bind(1, account.uid)
        .bind(2, account.email)
        .bind(3, account.password_hash)
        .bind(4, account.claims.dump())
        .bind(5, account.created_at)
        .run();
    db_->prepare("DELETE FROM deleted_accounts WHERE uid = ?").bind(1, account.uid).run();
  }
  transaction.commit();
  return accounts;
}

// Applies the same normalization as create_all(), so the case typed at sign-in does not matter. An
// address that cannot be normalized is reported as not found without a query.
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

// The rule check and the hashing come before the transaction, which then covers the new hash, the
// token revocation and the deletion of sessions together.
Status AccountStore::set_password(std::string_view uid, std::string_view password) {
  if (auto rule = check_new_password(password); !rule.ok()) return rule;
  auto hash = hash_password(password);
  if (!hash.ok()) return hash.status();
  sqlite::Transaction transaction(*db_);
  // tokens_valid_after has one-second resolution: with a change at second 1000, a token issued
  // earlier in that same second passes the `issued_at < 1000` test. The generation step in
  // revoke_tokens() is what refuses it.
  const int changed =
      db_->prepare("UPDATE accounts SET password_hash = ?, tokens_valid_after = ? WHERE uid = ?")
          .bind(1, hash.value())
          .bind(2, epoch_seconds())
          .bind(3, uid)
          .run();
  if (changed == 0) return not_found();
  revoke_tokens(uid);
  db_->prepare("DELETE FROM refresh_sessions WHERE uid = ?").bind(1, uid).run();
  transaction.commit();
  announce_access_change(std::string(uid));
  return Status::Ok();
}

// Reads, patches and writes in one transaction, so that a concurrent merge is not overwritten.
// Refresh sessions survive, unlike in set_password(), because the client needs one to fetch a
// token with the new claims.
Status AccountStore::merge_claims(std::string_view uid, const nlohmann::json& claims) {
  if (!claims.is_object())
    return Status{Code::kInvalidArgument, "Les droits doivent être un objet."};
  sqlite::Transaction transaction(*db_);
  auto row = db_->prepare("SELECT claims FROM accounts WHERE uid = ?");
  row.bind(1, uid);
  if (!row.step()) return not_found();
  auto current = nlohmann::json::parse(row.text(0), nullptr, false);
  if (!current.is_object()) current = nlohmann::json::object();
  const auto before = current;
  // JSON merge patch: {"orgId": "acme", "role": "coach"} patched with {"orgId": null} leaves
  // {"role": "coach"}. Nested objects are merged key by key, while arrays are replaced whole.
  current.merge_patch(claims);
  // A patch that changes nothing must not start a new generation, or repeating it would needlessly
  // refuse tokens that are still correct.
  if (current == before) return Status::Ok();
  db_->prepare("UPDATE accounts SET claims = ? WHERE uid = ?")
      .bind(1, current.dump())
      .bind(2, uid)
      .run();
  // Tokens carrying the old claims (an orgId taken away, say) are refused from now on; the
  // client's refresh brings the new ones.
  revoke_tokens(uid);
  transaction.commit();
  announce_access_change(std::string(uid));
  return Status::Ok();
}

// The update matches the row even when the flag already has this value, so a repeated call still
// starts a new generation and notifies the listener.
Status AccountStore::set_disabled(std::string_view uid, bool disabled) {
  sqlite::Transaction transaction(*db_);
  const int changed = db_->prepare("UPDATE accounts SET disabled = ? WHERE uid = ?")
                          .bind(1, disabled ? 1 : 0)
                          .bind(2, uid)
                          .run();
  if (changed == 0) return not_found();
  // Both ways: re-enabling an account must not bring back the tokens it held before.
  revoke_tokens(uid);
  if (disabled) db_->prepare("DELETE FROM refresh_sessions WHERE uid = ?").bind(1, uid).run();
  transaction.commit();
  announce_access_change(std::string(uid));
  return Status::Ok();
}

// With the account row gone there is no generation left to increment, so the deleted_accounts row
// takes over: is_revoked() falls back to it. That is why this logs the change directly instead of
// calling revoke_tokens().
Status AccountStore::remove(std::string_view uid) {
  sqlite::Transaction transaction(*db_);
  const int changed = db_->prepare("DELETE FROM accounts WHERE uid = ?").bind(1, uid).run();
  if (changed == 0) return not_found();
  db_->prepare("DELETE FROM refresh_sessions WHERE uid = ?").bind(1, uid).run();
  db_->prepare("INSERT OR REPLACE INTO deleted_accounts (uid, deleted_at) VALUES (?, ?)")
      .bind(1, uid)
      .bind(2, epoch_seconds())
      .run();
  record_access_change(uid);
  transaction.commit();
  announce_access_change(std::string(uid));
  return Status::Ok();
}

void AccountStore::record_sign_in(std::string_view uid, std::int64_t now) {
  const auto lock = db_->lock();
  db_->prepare("UPDATE accounts SET last_sign_in_at = ? WHERE uid = ?")
      .bind(1, now)
      .bind(2, uid)
      .run();
}

// With an account at generation 4 and tokens_valid_after 1000, a token of generation 4 issued at
// 1000 passes; one issued at 999, or one of generation 3, is refused. A disabled account refuses
// them all.
bool AccountStore::is_revoked(const std::string& uid, std::int64_t issued_at,
                              std::int64_t generation) const {
  const auto lock = db_->lock();
  auto account = db_->prepare(
      "SELECT disabled, tokens_valid_after, token_generation FROM accounts WHERE uid = ?");
  account.bind(1, uid);
  if (account.step()) {
    return account.integer(0) != 0 || issued_at < account.integer(1) ||
           generation != account.integer(2);
  }
  // Tokens minted for a uid without an account (administration, tests) stay valid unless that
  // uid belonged to a deleted account.
  auto deleted = db_->prepare("SELECT 1 FROM deleted_accounts WHERE uid = ?");
  deleted.bind(1, uid);
  return deleted.step();
}

// Starts a new family whose lifetime and idle time both count from `now`.
std::string AccountStore::open_session(std::string_view uid, std::int64_t now) {
  const std::string family = random_token(16);
  const auto lock = db_->lock();
  return insert_session(uid, family, now, now);
}

// The return value is the only copy of the token in clear. The "rt." prefix is part of what is
// hashed, so lookups must hash the token exactly as the client sends it. rotated_at stays NULL,
// which makes the token live.
std::string AccountStore::insert_session(std::string_view uid, std::string_view family,
                                         std::int64_t started_at, std::int64_t now) {
  std::string token = "rt." + random_token(32);
  db_->prepare(
         "INSERT INTO refresh_sessions (token_hash, uid, created_at, last_used_at, family, "
         "started_at) VALUES (?,?,?,?,?,?)")
      .bind(1, sha256_hex(token))
      .bind(2, uid)
      .bind(3, now)
      .bind(4, now)
      .bind(5, family)
      .bind(6, started_at)
      .run();
  return token;
}

// Lookup, retirement and successor share one transaction, so two simultaneous exchanges cannot
// both treat the same token as live.
RotationResult AccountStore::rotate_session(std::string_view refresh_token, std::int64_t now) {
  const auto hash = sha256_hex(refresh_token);
  sqlite::Transaction transaction(*db_);
  auto row = db_->prepare(
      "SELECT uid, family, started_at, last_used_at, rotated_at FROM refresh_sessions "
      "WHERE token_hash = ?");
  row.bind(1, hash);
  if (!row.step()) return {RotationOutcome::kUnknown, {}, {}};
  const std::string uid = row.text(0);
  const std::string family = row.text(1);
  const std::int64_t started_at = row.integer(2);
  const std::int64_t last_used_at = row.integer(3);
  const std::optional<std::int64_t> rotated_at =
      row.is_null(4) ? std::nullopt : std::optional(row.integer(4));
  // Commits by itself, because the deletion has to last even though the caller gets no new token.
  // Return its result directly and do nothing more with the transaction.
  const auto end_family = [&](RotationOutcome outcome) {
    db_->prepare("DELETE FROM refresh_sessions WHERE family = ?").bind(1, family).run();
    transaction.commit();
    return RotationResult{outcome, uid, {}};
  };
  // Tested before anything else, so it covers live and retired tokens alike. An age of exactly 180
  // days still passes.
  if (now - started_at > kSessionLifetimeSeconds) return end_family(RotationOutcome::kExpired);
  if (rotated_at) {
    // A lost answer or a second window of the same program may send the previous token again
    // just after it was exchanged; later, only a copy can hold it.
    if (now - *rotated_at >= reuse_grace_seconds_) return end_family(RotationOutcome::kReused);
  } else {
    // Idleness only concerns live tokens; a retired one has already been judged by its reuse
    // window.
    if (now - last_used_at > kSessionIdleSeconds) return end_family(RotationOutcome::kExpired);
    db_->prepare(
           "UPDATE refresh_sessions SET rotated_at = ?, last_used_at = ? WHERE token_hash = ?")
        .bind(1, now)
        .bind(2, now)
        .bind(3, hash)
        .run();
  }
  // The successor inherits family and started_at, so refreshing restarts the idle time but never
  // extends the absolute lifetime. After a resend within the grace period, the family holds
  // several live tokens.
  auto next = insert_session(uid, family, started_at, now);
  transaction.commit();
  return {RotationOutcome::kRotated, uid, std::move(next)};
}

// The lookup ignores rotated_at, so signing out with a retired token that is still remembered also
// ends the family.
void AccountStore::close_session(std::string_view refresh_token) {
  sqlite::Transaction transaction(*db_);
  auto row = db_->prepare("SELECT family FROM refresh_sessions WHERE token_hash = ?");
  row.bind(1, sha256_hex(refresh_token));
  if (!row.step()) return;
  db_->prepare("DELETE FROM refresh_sessions WHERE family = ?").bind(1, row.text(0)).run();
  transaction.commit();
}

// Removes refresh sessions only: the generation does not move, so ID tokens already issued are not
// refused by this call.
void AccountStore::close_all_sessions(std::string_view uid) {
  const auto lock = db_->lock();
  db_->prepare("DELETE FROM refresh_sessions WHERE uid = ?").bind(1, uid).run();
}

// The first two limits mirror those of rotate_session(), so pruning removes only sessions it would
// refuse as expired.
void AccountStore::prune(std::int64_t now) {
  sqlite::Transaction transaction(*db_);
  db_->prepare("DELETE FROM refresh_sessions WHERE started_at < ?")
      .bind(1, now - kSessionLifetimeSeconds)
      .run();
  // Limited to live rows: a retired row's last_used_at stops at its exchange, and its own
  // retention is applied below.
  db_->prepare("DELETE FROM refresh_sessions WHERE rotated_at IS NULL AND last_used_at < ?")
      .bind(1, now - kSessionIdleSeconds)
      .run();
  // Exchanged tokens are kept a while to recognise copies; older ones are simply unknown.
  db_->prepare("DELETE FROM refresh_sessions WHERE rotated_at < ?")
      .bind(1, now - kRotatedTokenMemorySeconds)
      .run();
  db_->prepare("DELETE FROM access_changes WHERE at < ?")
      .bind(1, now - kAccessChangeMemorySeconds)
      .run();
  transaction.commit();
}

std::int64_t AccountStore::last_access_change() const {
  const auto lock = db_->lock();
  // COALESCE makes an empty log answer 0, and the aggregate always gives one row, so the result of
  // step() needs no check.
  auto row = db_->prepare("SELECT COALESCE(MAX(seq), 0) FROM access_changes");
  row.step();
  return row.integer(0);
}

// Starting from seq 5 with rows 6 (a), 7 (b) and 8 (a), this returns a, b, a and leaves seq at 8.
// Repeats are kept, and seq is unchanged when there is nothing new.
std::vector<std::string> AccountStore::access_changes_after(std::int64_t& seq) const {
  const auto lock = db_->lock();
  auto rows = db_->prepare("SELECT seq, uid FROM access_changes WHERE seq > ? ORDER BY seq");
  rows.bind(1, seq);
  std::vector<std::string> uids;
  while (rows.step()) {
    seq = rows.integer(0);
    uids.push_back(rows.text(1));
  }
  return uids;
}

std::vector<Account> AccountStore::list() const {
  const auto lock = db_->lock();
  auto rows = db_->prepare(std::string("SELECT ") + kColumns + " FROM accounts ORDER BY email");
  std::vector<Account> accounts;
  while (rows.step()) accounts.push_back(read_account(rows));
  return accounts;
}

}  // namespace quorvel::auth
