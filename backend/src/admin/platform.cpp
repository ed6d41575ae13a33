/*
 * Builds one data folder's services, wires them to each other and connects them to HTTP. open()
 * creates them in dependency order from the settings; register_domains() then lends them to the
 * domain code, and add_routes() installs the endpoints and starts the background threads. Many
 * services share the database handle db_, and they reach each other through references and raw
 * pointers that hold because the Platform owns them all. stop() ends the background work and runs
 * again on destruction.
 */
#include "admin/platform.h"

#include "auth/auth_routes.h"
#include "common/clock.h"
#include "domains/people/account_callables.h"

#include <spdlog/spdlog.h>

#include <cstdlib>

namespace quorvel::admin {

namespace {

// A variable set to an empty string counts as absent, so an empty QUORVEL_SMTP_URL leaves SMTP
// unconfigured.
std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read at start-up
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

constexpr std::size_t kWorkerThreads = 2;

// Compares the raw target, query string included, so "/auth/reset-password?code=x" matches while
// "/functions" without its final slash does not.
bool is_platform_target(std::string_view target) {
  return target.starts_with("/v1/auth/") || target.starts_with("/auth/") ||
         target.starts_with("/functions/");
}

}  // namespace

std::filesystem::path signing_key_path(const std::filesystem::path& data_dir) {
  return data_dir / "secrets" / "id-token-signing.key";
}

PlatformSettings PlatformSettings::from_environment(std::filesystem::path data_dir) {
  PlatformSettings settings;
  settings.data_dir = std::move(data_dir);
  settings.signing_key = environment("QUORVEL_SIGNING_KEY");
  // Every trailing slash is dropped: an address ending in "//" loses both.
  if (auto url = environment("QUORVEL_PUBLIC_URL")) {
    while (!url->empty() && url->back() == '/') url->pop_back();
    settings.public_url = *url;
  }
  if (auto from = environment("QUORVEL_MAIL_FROM")) settings.mail.from = *from;
  if (auto grace = environment("QUORVEL_TEST_REFRESH_REUSE_GRACE_SECONDS")) {
    // strtoll reads the leading digits, so "30s" gives 30, and text that starts with no number
    // gives 0 in place of the default.
    settings.refresh_reuse_grace_seconds = std::strtoll(grace->c_str(), nullptr, 10);
  }
  if (auto smtp_url = environment("QUORVEL_SMTP_URL")) {
    // User, password and TLS are read only when an SMTP address is set. TLS is switched off by the
    // exact value "off"; any other value, or none, leaves it on.
    settings.mail.smtp =
        mail::SmtpSettings{*smtp_url, environment("QUORVEL_SMTP_USER").value_or(""),
                           environment("QUORVEL_SMTP_PASSWORD").value_or(""),
                           environment("QUORVEL_SMTP_TLS") == "off"};
  }
  return settings;
}

Result<std::unique_ptr<Platform>> Platform::open(const PlatformSettings& settings) {
  // A seed in the settings wins, and the key file is then neither read nor created. A bad key
  // returns here, before the database is opened.
  auto key = settings.signing_key
                 ? auth::signing_key_from_seed(*settings.signing_key)
                 : auth::load_or_create_signing_key(signing_key_path(settings.data_dir));
  if (!key.ok()) return key.status();

  // The constructor is private, so make_unique cannot call it. From here on an early return
  // destroys a half-filled Platform, which is why stop() tests each pointer.
  std::unique_ptr<Platform> platform(new Platform());
  auto& p = *platform;
  p.settings_ = settings;
  if (p.settings_.mail.eml_folder.empty()) p.settings_.mail.eml_folder = settings.data_dir / "mail";
  try {
    p.db_ = sqlite::open_platform_database(settings.data_dir);
    p.accounts_ = std::make_unique<auth::AccountStore>(p.db_, settings.refresh_reuse_grace_seconds);
    p.signals_ = std::make_unique<auth::AccessSignals>();
    // The callback keeps a raw pointer to the signals. signals_ is declared before accounts_ and
    // is therefore destroyed after it, so the order of these members matters.
    p.accounts_->on_access_change(
        [signals = p.signals_.get()](const std::string& uid) { signals->notify(uid); });
    p.watcher_ = std::make_unique<auth::AccessChangeWatcher>(*p.accounts_, *p.signals_);
    p.limiter_ = std::make_unique<auth::RateLimiter>(p.db_);
    p.codes_ = std::make_unique<auth::ActionCodes>(p.db_);
    p.outbox_ = std::make_unique<mail::Outbox>(p.db_);
    p.scheduler_ = std::make_unique<jobs::Scheduler>(p.db_);
  } catch (const sqlite::Error& failure) {
    return Status{Code::kInternal, std::string("Base de données inaccessible : ") + failure.what()};
  }
  p.signer_ = std::make_unique<auth::IdTokenSigner>(key.value());
  auto* accounts = p.accounts_.get();
  // The signature alone is not enough: the callback also asks the account store whether the token
  // was revoked, by uid, issue time and generation.
  p.verifier_ = std::make_unique<auth::IdTokenVerifier>(
      key.value(), [accounts](const auth::IssuedToken& token) {
        try {
          return accounts->is_revoked(token.uid, token.issued_at, token.generation);
        } catch (const sqlite::Error& failure) {
          spdlog::error("token revocation check failed: {}", failure.what());
          return true;  // refuse rather than accept a token we cannot check
        }
      });
  p.auth_ = std::make_unique<auth::AuthService>(*p.accounts_, *p.signer_, *p.limiter_);
  p.delivery_ = std::make_unique<mail::MailDelivery>(*p.outbox_, p.settings_.mail);
  auto* delivery = p.delivery_.get();
  // The wake callback holds a raw pointer to delivery_, which is declared before reset_ and so
  // outlives it.
  p.reset_ = std::make_unique<auth::PasswordReset>(
      *p.accounts_, *p.codes_, *p.limiter_, *p.outbox_, [delivery] { delivery->wake(); },
      p.settings_.public_url);
  // The null argument is the invitation handler. While it is null, AccountPages shows every
  // invitation as expired; register_domains() passes these pages on to the domains.
  p.pages_ = std::make_unique<auth::AccountPages>(*p.reset_, nullptr);
  p.callables_ = std::make_unique<functions::CallableRegistry>(*p.verifier_);
  functions::register_account_callables(*p.callables_, *p.reset_);

  // Forget old rate-limit events, ended sessions and old access changes every hour.
  auto* limiter = p.limiter_.get();
  // The job keeps raw pointers to the limiter and the accounts, both declared before scheduler_
  // and so destroyed after it. Rate events are pruned with a window of 24 × 3600 = 86,400 seconds.
  p.scheduler_->every("auth.prune-rate-events", 3600, [limiter, accounts](const nlohmann::json&) {
    limiter->prune(epoch_seconds(), std::int64_t{24} * 3600);
    accounts->prune(epoch_seconds());
    return Status::Ok();
  });
  return platform;
}

Platform::~Platform() { stop(); }

// Domains stop first because they work through the other services. Calling this before destruction
// makes it run twice, so each service's stop() must bear repetition. The worker pool is not
// stopped here but when its member is destroyed.
void Platform::stop() {
  if (domains_) domains_->stop();
  if (watcher_) watcher_->stop();
  if (scheduler_) scheduler_->stop();
  if (delivery_) delivery_->stop();
}

Status Platform::check_database() {
  try {
    // Held through both prepare and step, since other services use the same connection.
    const auto lock = db_->lock();
    // The scheduler's table: reads one row at most, through its primary key.
    auto row = db_->prepare("SELECT id FROM jobs LIMIT 1");
    // The result is ignored: an empty table is healthy too, and only a thrown sqlite::Error makes
    // the check fail.
    row.step();
    return Status::Ok();
  } catch (const sqlite::Error& failure) {
    return Status{Code::kUnavailable,
                  std::string("Base de données de la plateforme inaccessible : ") + failure.what()};
  }
}

void Platform::register_domains(
    store::Store& store, store::TriggerRegistry& triggers,
    std::function<Status(const std::string&)> remove_stored_files,
    std::function<Result<std::string>(const std::string&, const std::string&, const std::string&)>
        save_stored_file) {
  auto* delivery = delivery_.get();
  // make_unique cannot forward designated initialisers, hence the plain new. They must follow the
  // order in which DomainServices declares its fields.
  domain_services_ = std::unique_ptr<domains::DomainServices>(
      new domains::DomainServices{.store = store,
                                  .triggers = triggers,
                                  .scheduler = *scheduler_,
                                  .callables = *callables_,
                                  .accounts = *accounts_,
                                  .outbox = *outbox_,
                                  .wake_mail = [delivery] { delivery->wake(); },
                                  .public_url = settings_.public_url,
                                  .codes = *codes_,
                                  .pages = *pages_,
                                  .remove_stored_files = std::move(remove_stored_files),
                                  .limiter = *limiter_,
                                  .save_stored_file = std::move(save_stored_file)});
  // The registry is built on a reference to domain_services_, which is declared before it and so
  // is destroyed after it.
  domains_ = std::make_unique<domains::DomainRegistry>(*domain_services_);
  domains::register_domains(*domains_);
}

void Platform::add_routes(net::HttpServer& server) {
  // Hashing a password takes a good part of a core for a while, and callables wait on commits:
  // both run on the worker threads.
  workers_ = std::make_unique<net::WorkerPool>(kWorkerThreads);
  server.add_async_route([this](const http::Request& request)
                             -> boost::asio::awaitable<std::optional<http::Response>> {
    // Tested before the switch to the pool, so requests for other routes never occupy one of its
    // two threads.
    if (!is_platform_target(request.target())) co_return std::nullopt;
    // The request is borrowed by reference and must stay alive until the work has finished.
    co_return co_await workers_->run<std::optional<http::Response>>([this, &request] {
      const std::string peer(request[http::kPeerAddressHeader]);
      // The handlers are tried in turn, and an empty answer passes the request on. The callables
      // come last, so their answer, even an empty one, is final.
      if (auto answer = auth::answer_auth_request(*auth_, signer_->key(), request, peer)) {
        return answer;
      }
      if (auto answer = pages_->answer(request)) return answer;
      return callables_->answer(request, peer);
    });
  });
  delivery_->start();
  scheduler_->start();
  watcher_->start();
  if (settings_.mail.smtp) {
    spdlog::info("mail: SMTP delivery through {}", settings_.mail.smtp->url);
  } else {
    spdlog::info("mail: no SMTP server configured, messages are written to {}",
                 settings_.mail.eml_folder.string());
  }
}

}  // namespace quorvel::admin
