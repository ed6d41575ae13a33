// The server's own services for one data folder, opened together: accounts and tokens, password
// reset, mail outbox and delivery, the scheduler and the callables. Used by `serve` and by the
// admin commands.
#pragma once

#include "auth/access_change_watcher.h"
#include "auth/access_signals.h"
#include "auth/account_pages.h"
#include "auth/account_store.h"
#include "auth/action_codes.h"
#include "auth/auth_service.h"
#include "auth/caller.h"
#include "auth/id_token.h"
#include "auth/password_reset.h"
#include "auth/rate_limiter.h"
#include "common/sqlite.h"
#include "common/status.h"
#include "domains/registry.h"
#include "functions/callables.h"
#include "jobs/scheduler.h"
#include "mail/mail_delivery.h"
#include "mail/outbox.h"
#include "net/http_server.h"
#include "net/worker_pool.h"
#include "store/store.h"
#include "store/triggers.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quorvel::admin {

struct PlatformSettings {
  std::filesystem::path data_dir = "data";
  // Base64url Ed25519 seed (QUORVEL_SIGNING_KEY); when absent the key file in the data folder is
  // used, created on first start.
  std::optional<std::string> signing_key;
  // The address members reach the server at, for links in e-mails (QUORVEL_PUBLIC_URL). Never
  // taken from a request's Host header, which a caller controls.
  std::string public_url = "http://localhost:8787";
  // Mail: QUORVEL_MAIL_FROM; QUORVEL_SMTP_URL, QUORVEL_SMTP_USER, QUORVEL_SMTP_PASSWORD,
  // QUORVEL_SMTP_TLS=off. Without an SMTP address, mail is written to data_dir/mail/*.eml.
  mail::MailSettings mail;
  // How soon a retired refresh token may be sent again (QUORVEL_TEST_REFRESH_REUSE_GRACE_SECONDS,
  // for tests of reuse; the default suits every deployment).
  std::int64_t refresh_reuse_grace_seconds = auth::kRefreshReuseGraceSeconds;

  // Reads the QUORVEL_* settings from the environment.
  static PlatformSettings from_environment(std::filesystem::path data_dir);
};

class Platform {
 public:
  // Opens the platform database and the signing key of the data folder.
  static Result<std::unique_ptr<Platform>> open(const PlatformSettings& settings);
  ~Platform();

  [[nodiscard]] const auth::TokenVerifier& token_verifier() const { return *verifier_; }
  // Signals changes of an account's access to this process's live connections (those made here
  // at once, those of other processes within about a second once add_routes() started the
  // watcher).
  [[nodiscard]] const auth::AccessSignals& access_signals() const { return *signals_; }
  [[nodiscard]] auth::AccountStore& accounts() { return *accounts_; }
  [[nodiscard]] auth::AuthService& auth() { return *auth_; }
  [[nodiscard]] auth::ActionCodes& codes() { return *codes_; }
  [[nodiscard]] auth::PasswordReset& password_reset() { return *reset_; }
  [[nodiscard]] const auth::IdTokenSigner& signer() const { return *signer_; }
  [[nodiscard]] mail::Outbox& outbox() { return *outbox_; }
  [[nodiscard]] jobs::Scheduler& scheduler() { return *scheduler_; }
  [[nodiscard]] functions::CallableRegistry& callables() { return *callables_; }
  [[nodiscard]] const PlatformSettings& settings() const { return settings_; }

  // Registers every domain's work on the documents (callables, triggers, jobs). Call once,
  // before add_routes(), which starts the workers.
  // `remove_stored_files` erases the files under a prefix, `save_stored_file` stores a file the
  // server made and returns its download address (both empty without file storage).
  void register_domains(
      store::Store& store, store::TriggerRegistry& triggers,
      std::function<Status(const std::string& prefix)> remove_stored_files = {},
      std::function<Result<std::string>(const std::string&, const std::string&, const std::string&)>
          save_stored_file = {});

  // Stops the background workers (also done on destruction); call before the store closes.
  void stop();

  // Whether the platform database answers a read (for the readiness check): cheap, no scan.
  [[nodiscard]] Status check_database();

  // Registers the endpoints (accounts, pages, callables) and starts the background workers
  // (mail delivery, scheduler), which stop when the platform is destroyed.
  void add_routes(net::HttpServer& server);

 private:
  Platform() = default;

  PlatformSettings settings_;
  std::shared_ptr<sqlite::Database> db_;
  std::unique_ptr<auth::AccessSignals> signals_;
  std::unique_ptr<auth::AccountStore> accounts_;
  std::unique_ptr<auth::AccessChangeWatcher> watcher_;
  std::unique_ptr<auth::RateLimiter> limiter_;
  std::unique_ptr<auth::ActionCodes> codes_;
  std::unique_ptr<auth::IdTokenSigner> signer_;
  std::unique_ptr<auth::IdTokenVerifier> verifier_;
  std::unique_ptr<auth::AuthService> auth_;
  std::unique_ptr<mail::Outbox> outbox_;
  std::unique_ptr<mail::MailDelivery> delivery_;
  std::unique_ptr<auth::PasswordReset> reset_;
  std::unique_ptr<auth::AccountPages> pages_;
  std::unique_ptr<jobs::Scheduler> scheduler_;
  std::unique_ptr<functions::CallableRegistry> callables_;
  std::unique_ptr<domains::DomainServices> domain_services_;
  std::unique_ptr<domains::DomainRegistry> domains_;
  // Last, so that it is joined first: its work uses everything above.
  std::unique_ptr<net::WorkerPool> workers_;
};

// Where the signing key lives inside a data folder.
std::filesystem::path signing_key_path(const std::filesystem::path& data_dir);

}  // namespace quorvel::admin
