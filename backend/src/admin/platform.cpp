#include "admin/platform.h"

#include "auth/auth_routes.h"

#include <spdlog/spdlog.h>

#include <cstdlib>

namespace quorvel::admin {

namespace {

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read at start-up
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

std::filesystem::path signing_key_path(const std::filesystem::path& data_dir) {
  return data_dir / "secrets" / "id-token-signing.key";
}

PlatformSettings PlatformSettings::from_environment(std::filesystem::path data_dir) {
  PlatformSettings settings;
  settings.data_dir = std::move(data_dir);
  settings.signing_key = environment("QUORVEL_SIGNING_KEY");
  return settings;
}

Result<std::unique_ptr<Platform>> Platform::open(const PlatformSettings& settings) {
  auto key = settings.signing_key
                 ? auth::signing_key_from_seed(*settings.signing_key)
                 : auth::load_or_create_signing_key(signing_key_path(settings.data_dir));
  if (!key.ok()) return key.error();

  std::unique_ptr<Platform> platform(new Platform());
  platform->settings_ = settings;
  try {
    platform->db_ = sqlite::open_platform_database(settings.data_dir);
  } catch (const sqlite::SqliteError& failure) {
    return Error{"internal", std::string("Base de données inaccessible : ") + failure.what()};
  }
  platform->accounts_ = std::make_unique<auth::AccountStore>(platform->db_);
  platform->limiter_ = std::make_unique<auth::RateLimiter>(platform->db_);
  platform->signer_ = std::make_unique<auth::IdTokenSigner>(key.value());
  auto* accounts = platform->accounts_.get();
  platform->verifier_ = std::make_unique<auth::IdTokenVerifier>(
      key.value(), [accounts](const std::string& uid, std::int64_t issued_at) {
        try {
          return accounts->is_revoked(uid, issued_at);
        } catch (const sqlite::SqliteError& failure) {
          spdlog::error("token revocation check failed: {}", failure.what());
          return true;  // refuse rather than accept a token we cannot check
        }
      });
  platform->auth_ = std::make_unique<auth::AuthService>(*platform->accounts_, *platform->signer_,
                                                        *platform->limiter_);
  return platform;
}

void Platform::add_routes(net::HttpServer& server) {
  server.add_route([this](const net::Request& request) {
    return auth::answer_auth_request(*auth_, signer_->key(), request, {});
  });
}

}  // namespace quorvel::admin
