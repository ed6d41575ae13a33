// The server's own services for one data folder, opened together: accounts and tokens (and, as
// they are added, mail, jobs, storage and callables). Used by `serve` and by the admin commands.
#pragma once

#include "auth/account_store.h"
#include "auth/auth_service.h"
#include "auth/caller.h"
#include "auth/id_token.h"
#include "auth/rate_limiter.h"
#include "auth/result.h"
#include "auth/sqlite_db.h"
#include "net/http_server.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quorvel::admin {

struct PlatformSettings {
  std::filesystem::path data_dir = "data";
  // Base64url Ed25519 seed (QUORVEL_SIGNING_KEY); when absent the key file in the data folder is
  // used, created on first start.
  std::optional<std::string> signing_key;

  // Reads the QUORVEL_* settings from the environment.
  static PlatformSettings from_environment(std::filesystem::path data_dir);
};

class Platform {
 public:
  // Opens the platform database and the signing key of the data folder.
  static Result<std::unique_ptr<Platform>> open(const PlatformSettings& settings);

  [[nodiscard]] const auth::TokenVerifier& token_verifier() const { return *verifier_; }
  [[nodiscard]] auth::AccountStore& accounts() { return *accounts_; }
  [[nodiscard]] auth::AuthService& auth() { return *auth_; }
  [[nodiscard]] const auth::IdTokenSigner& signer() const { return *signer_; }

  // Registers the account endpoints on the server.
  void add_routes(net::HttpServer& server);

 private:
  Platform() = default;

  PlatformSettings settings_;
  std::shared_ptr<sqlite::Database> db_;
  std::unique_ptr<auth::AccountStore> accounts_;
  std::unique_ptr<auth::RateLimiter> limiter_;
  std::unique_ptr<auth::IdTokenSigner> signer_;
  std::unique_ptr<auth::IdTokenVerifier> verifier_;
  std::unique_ptr<auth::AuthService> auth_;
};

// Where the signing key lives inside a data folder.
std::filesystem::path signing_key_path(const std::filesystem::path& data_dir);

}  // namespace quorvel::admin
