#include "admin/commands.h"

#include "admin/platform.h"

#include <iostream>
#include <nlohmann/json.hpp>

namespace quorvel::admin {

namespace {

int fail(const Error& error) {
  std::cerr << "erreur : " << error.message << " (" << error.code << ")\n";
  return 1;
}

Result<std::unique_ptr<Platform>> open_platform(const std::string& data_dir) {
  return Platform::open(PlatformSettings::from_environment(data_dir));
}

struct MintTokenOptions {
  std::string uid;
  std::string org;
  std::string email;
  std::string claims = "{}";
};

int mint_token(const std::string& data_dir, const MintTokenOptions& options) {
  auto claims = nlohmann::json::parse(options.claims, nullptr, false);
  if (!claims.is_object()) return fail({"invalid-argument", "--claims doit être un objet JSON."});
  auto platform = open_platform(data_dir);
  if (!platform.ok()) return fail(platform.error());
  auth::TokenSubject subject{options.uid, options.email, nlohmann::json::object(), 0};
  if (auto account = platform.value()->accounts().find_by_uid(options.uid)) {
    subject.email = account->email;
    subject.custom_claims = account->claims;
  }
  subject.custom_claims.merge_patch(claims);
  if (!options.org.empty()) subject.custom_claims["orgId"] = options.org;
  std::cout << platform.value()->signer().mint(subject, auth::epoch_seconds()) << "\n";
  return 0;
}

}  // namespace

Commands::Commands(CLI::App& app) {
  auto* admin = app.add_subcommand("admin", "Administer accounts and organisations");
  admin->require_subcommand(1);
  const auto add_data_dir = [this](CLI::App* command) {
    command->add_option("--data-dir", data_dir_, "Data folder")
        ->envname("QUORVEL_DATA_DIR")
        ->capture_default_str();
  };

  auto mint = std::make_shared<MintTokenOptions>();
  auto* mint_command =
      admin->add_subcommand("mint-token", "Print an ID token for a uid (tests, scripts)");
  add_data_dir(mint_command);
  mint_command->add_option("--uid", mint->uid, "Account id")->required();
  mint_command->add_option("--org", mint->org, "Organisation id (the orgId claim)");
  mint_command->add_option("--email", mint->email, "E-mail claim when the uid has no account");
  mint_command->add_option("--claims", mint->claims, "Extra claims as a JSON object");
  mint_command->callback(
      [this, mint] { chosen_ = [this, mint] { return mint_token(data_dir_, *mint); }; });
}

std::optional<int> Commands::run_if_parsed() {
  if (!chosen_) return std::nullopt;
  return (*chosen_)();
}

}  // namespace quorvel::admin
