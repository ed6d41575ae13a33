/*
 * Builds the `admin` and `seed-demo` command line and runs the command that was chosen. The
 * constructor registers the subcommands through one CliBuilder; during parsing their callbacks
 * only record an action in chosen_, and run_if_parsed performs it afterwards. The commands share
 * one data_dir_, read by reference when the action runs, so parsing must come first. The token
 * command defined here merges the stored account with the options and prints the signed token.
 */
#include "admin/commands.h"

#include "admin/cli_builder.h"
#include "admin/demo_seed.h"
#include "admin/org_commands.h"
#include "admin/platform.h"
#include "common/clock.h"

#include <iostream>
#include <nlohmann/json.hpp>

namespace quorvel::admin {

namespace {

struct MintTokenOptions {
  std::string uid;
  std::string org;
  std::string email;
  std::string claims = "{}";
  std::int64_t expires_in = 0;  // seconds; 0: the usual lifetime
};

int mint_token(const std::string& data_dir, const MintTokenOptions& options) {
  // With exceptions turned off, malformed text gives a discarded value, which is not an object
  // either, so the next test refuses both broken JSON and valid JSON such as `[1]`.
  auto claims = nlohmann::json::parse(options.claims, nullptr, false);
  if (!claims.is_object())
    return fail({Code::kInvalidArgument, "--claims doit être un objet JSON."});
  auto platform = Platform::open(PlatformSettings::from_environment(data_dir));
  if (!platform.ok()) return fail(platform.status());
  // Fallback for a uid without an account. When the account exists, its e-mail, claims and token
  // generation replace these values and --email has no effect.
  auth::TokenSubject subject{options.uid, options.email, nlohmann::json::object(), 0};
  if (auto account = platform.value()->accounts().find_by_uid(options.uid)) {
    subject.email = account->email;
    subject.custom_claims = account->claims;
    subject.generation = account->token_generation;
  }
  // A merge patch overrides key by key, and null removes a key. --org comes after it and wins:
  // stored {"orgId":"a","x":1} with --claims {"x":null} and --org b gives {"orgId":"b"}.
  subject.custom_claims.merge_patch(claims);
  if (!options.org.empty()) subject.custom_claims["orgId"] = options.org;
  if (options.expires_in < 0 || options.expires_in > auth::kIdTokenLifetime.count()) {
    return fail({Code::kInvalidArgument, "--expires-in va de 1 à 3600 secondes."});
  }
  const auto& signer = platform.value()->signer();
  // The lifetime belongs to the signer, so a shorter one needs a second signer, built on the same
  // key.
  const auto token =
      options.expires_in == 0
          ? signer.mint(subject, epoch_seconds())
          : auth::IdTokenSigner(signer.key(), std::chrono::seconds(options.expires_in))
                .mint(subject, epoch_seconds());
  std::cout << token << "\n";
  return 0;
}

void add_token_command(CLI::App* admin, const CliBuilder& cli) {
  auto mint = std::make_shared<MintTokenOptions>();
  auto* sub = cli.command(admin, "mint-token", "Print an ID token for a uid (tests, scripts)");
  sub->add_option("--uid", mint->uid, "Account id")->required();
  sub->add_option("--org", mint->org, "Organisation id (the orgId claim)");
  sub->add_option("--email", mint->email, "E-mail claim when the uid has no account");
  sub->add_option("--claims", mint->claims, "Extra claims as a JSON object");
  sub->add_option("--expires-in", mint->expires_in,
                  "Lifetime in seconds, shorter than the usual hour (tests of expiry)");
  cli.choose(sub, [mint, &data_dir = cli.data_dir] { return mint_token(data_dir, *mint); });
}

}  // namespace

Commands::Commands(CLI::App& app) {
  // The lambdas keep `this` and a reference to data_dir_, so this object must stay at its address
  // until the command has run. The builder itself ends with the constructor: commands must capture
  // data_dir from it, not the builder.
  const CliBuilder cli{[this](CLI::App* parent, const char* name, const char* description) {
                         auto* sub = parent->add_subcommand(name, description);
                         sub->add_option("--data-dir", data_dir_, "Data folder")
                             ->envname("QUORVEL_DATA_DIR")
                             ->capture_default_str();
                         return sub;
                       },
                       [this](CLI::App* sub, std::function<int()> action) {
                         // CLI11 calls this while parsing; storing the action instead of running
                         // it keeps the work out of the parser.
                         sub->callback([this, action = std::move(action)] { chosen_ = action; });
                       },
                       data_dir_};

  auto* admin = app.add_subcommand("admin", "Administer accounts and organisations");
  admin->require_subcommand(1);
  add_token_command(admin, cli);
  add_organisation_commands(admin, cli);
  add_member_commands(admin, cli);
  add_check_command(admin, cli);
  add_notify_command(admin, cli);
  add_flash_command(admin, cli);
  add_stats_command(admin, cli);
  add_backup_commands(admin, cli);

  auto* seed = cli.command(&app, "seed-demo",
                           "Create the demo organisation (idempotent). The demo accounts' password "
                           "is QUORVEL_DEMO_PASSWORD, or a random one printed once");
  cli.choose(seed, [this] { return seed_demo(data_dir_); });
}

std::optional<int> Commands::run_if_parsed() {
  if (!chosen_) return std::nullopt;
  return (*chosen_)();
}

}  // namespace quorvel::admin
