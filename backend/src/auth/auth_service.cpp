/*
 * Implements sign-in, refresh and sign-out over the account store, the token signer and the rate
 * limiter. Sign-in goes through the limits, the password and the disabled flag in that order
 * before it opens a session. Refresh exchanges the refresh token first, then mints an ID token
 * from the account as it is stored now.
 */
#include "auth/auth_service.h"

#include "auth/email_address.h"
#include "auth/password.h"
#include "common/clock.h"

#include <spdlog/spdlog.h>

namespace quorvel::auth {

namespace {

// Unknown addresses and wrong passwords share this one answer, so it does not reveal which
// addresses have accounts.
Status invalid_credential() {
  return Status{Code::kAuthInvalidCredential, "Email ou mot de passe incorrect."};
}
Status too_many_requests() {
  return Status{Code::kAuthTooManyRequests, "Trop de tentatives. Réessayez dans quelques minutes."};
}
Status user_disabled() { return Status{Code::kAuthUserDisabled, "Ce compte est désactivé."}; }
Status session_expired() {
  return Status{Code::kAuthUserTokenExpired, "Votre session a expiré. Reconnectez-vous."};
}

}  // namespace

// The store, signer and limiter are kept by reference and must outlive the service; the limits are
// copied.
AuthService::AuthService(AccountStore& accounts, const IdTokenSigner& signer, RateLimiter& limiter,
                         SignInLimits limits)
    : accounts_(accounts), signer_(signer), limiter_(limiter), limits_(limits) {}

TokenSubject AuthService::subject_of(const Account& account) {
  return TokenSubject{account.uid, account.email, account.claims, account.last_sign_in_at,
                      account.token_generation};
}

std::string AuthService::mint_for(const Account& account) const {
  return signer_.mint(subject_of(account), epoch_seconds());
}

Result<SessionTokens> AuthService::sign_in(std::string_view email, std::string_view password,
                                           std::string_view client_address) {
  const auto normalized = normalize_email(email);
  if (!normalized) return Status{Code::kAuthInvalidEmail, "Adresse email invalide."};
  const auto now = epoch_seconds();
  const std::string account_key = "signin:account:" + *normalized;
  const std::string address_key = "signin:address:" + std::string(client_address);
  // Limited callers are answered before any hashing, so floods cost no CPU.
  if (limiter_.is_limited(account_key, limits_.per_account, now) ||
      limiter_.is_limited(address_key, limits_.per_address, now)) {
    return too_many_requests();
  }
  auto account = accounts_.find_by_email(*normalized);
  bool valid = false;
  // verify_password returns at once for an overlong password, so that case also takes the dummy
  // path, which trims the password and still hashes.
  if (account && password.size() <= kMaxPasswordBytes) {
    valid = verify_password(account->password_hash, password);
  } else {
    verify_against_dummy(password);  // same cost whether or not the address has an account
  }
  if (!valid) {
    limiter_.record(account_key, now);
    limiter_.record(address_key, now);
    return invalid_credential();
  }
  // Checked after the password, so only a caller who knows it learns that the account is disabled.
  if (account->disabled) return user_disabled();
  // Only the account's counter is cleared. The address keeps its failures, so one good sign-in
  // does not wipe out those made against other accounts.
  limiter_.clear(account_key);
  accounts_.record_sign_in(account->uid, now);
  // The account was loaded before this sign-in was recorded; subject_of reads this field for the
  // token's auth_time.
  account->last_sign_in_at = now;
  return SessionTokens{signer_.mint(subject_of(*account), now),
                       accounts_.open_session(account->uid, now), signer_.lifetime().count(),
                       account->uid, account->email};
}

Result<SessionTokens> AuthService::refresh(std::string_view refresh_token) {
  const auto now = epoch_seconds();
  auto rotated = accounts_.rotate_session(refresh_token, now);
  // Reuse is logged, but the client gets the same expired-session answer as for the other failed
  // rotations.
  if (rotated.outcome == RotationOutcome::kReused) {
    spdlog::warn("a retired refresh token of account {} was used again: its session is ended",
                 rotated.uid);
  }
  if (rotated.outcome != RotationOutcome::kRotated) return session_expired();
  // Loading the account again lets changed claims and a new token generation reach the next ID
  // token.
  const auto account = accounts_.find_by_uid(rotated.uid);
  if (!account) return session_expired();
  if (account->disabled) return user_disabled();
  return SessionTokens{signer_.mint(subject_of(*account), now), std::move(rotated.refresh_token),
                       signer_.lifetime().count(), account->uid, account->email};
}

void AuthService::sign_out(std::string_view refresh_token) {
  accounts_.close_session(refresh_token);
}

}  // namespace quorvel::auth
