/*
 * Opens the platform and the document store of one data folder for admin commands, and wires the
 * account services on top of them. Opening returns the first failure as a status, so a caller
 * never gets a half-built session. Closing the session closes the store.
 */
#include "admin/admin_session.h"

#include "common/clock.h"
#include "domains/registry.h"
#include "store/open_store.h"

namespace quorvel::admin {

Result<std::unique_ptr<AdminSession>> AdminSession::open(const std::string& data_dir) {
  auto platform = Platform::open(PlatformSettings::from_environment(data_dir));
  if (!platform.ok()) return platform.status();
  auto store = store::open_configured_store({data_dir, domains::indexed_fields()});
  if (!store.ok()) return store.status();

  // The constructor is private, which rules out std::make_unique here.
  std::unique_ptr<AdminSession> session(new AdminSession());
  session->platform_ = std::move(platform).value();
  session->store_ = std::move(*store);
  session->platform_->register_domains(*session->store_, session->triggers_);
  // The matcher is installed once the domains have registered with the trigger registry, and
  // before the session is handed out and can commit anything.
  session->store_->set_trigger_matcher(session->triggers_.matcher());
  session->organisations_ = std::make_unique<functions::OrganisationAdmin>(
      *session->store_, session->platform_->accounts());
  auto& p = *session->platform_;
  // Mail is queued in the outbox; the running server (or the next start) delivers it.
  session->invitations_ = std::make_unique<functions::Invitations>(
      *session->organisations_, p.accounts(), p.codes(), p.outbox(), nullptr,
      p.settings().public_url, [] { return epoch_seconds(); });
  return session;
}

// The store is closed explicitly while the other members still exist, as they are destroyed only
// after this body.
AdminSession::~AdminSession() {
  if (store_) store_->close();
}

// An "@" decides the lookup: with one, the text is searched only as an e-mail address, without one
// only as a uid. There is no second try the other way, and no match gives kNotFound.
Result<std::string> AdminSession::resolve_uid(const std::string& uid_or_email) {
  auto& accounts = platform_->accounts();
  if (uid_or_email.find('@') != std::string::npos) {
    if (auto account = accounts.find_by_email(uid_or_email)) return account->uid;
  } else if (auto account = accounts.find_by_uid(uid_or_email)) {
    return account->uid;
  }
  return Status{Code::kNotFound, "Aucun compte pour « " + uid_or_email + " »."};
}

}  // namespace quorvel::admin
