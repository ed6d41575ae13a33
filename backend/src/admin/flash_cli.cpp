// `admin flash end`: brings a running flash mood's end forward (now, or in some seconds), for
// operators who must stop a poll early, and for scripts and tests that need one to end soon.
#include "admin/admin_session.h"
#include "admin/cli_builder.h"
#include "admin/org_commands.h"
#include "domains/mood/flash_lifecycle.h"

#include <iostream>
#include <memory>

namespace quorvel::admin {

namespace {

struct EndOptions {
  std::string org;
  std::string poll;
  std::int64_t in_seconds = 0;
};

int end_poll(const std::string& data_dir, const EndOptions& options) {
  auto session = AdminSession::open(data_dir);
  if (!session.ok()) return fail(session.status());
  auto ended = functions::mood::end_flash_poll(session.value()->store(),
                                               session.value()->platform().scheduler(), options.org,
                                               options.poll, options.in_seconds);
  if (!ended.ok()) return fail(ended.status());
  std::cout << (ended.value() ? "Fin du sondage avancée.\n"
                              : "Rien à faire : sondage terminé ou finissant plus tôt.\n");
  return 0;
}

}  // namespace

void add_flash_command(CLI::App* admin, const CliBuilder& cli) {
  auto* flash = admin->add_subcommand("flash", "Flash moods");
  flash->require_subcommand(1);
  auto options = std::make_shared<EndOptions>();
  auto* end = cli.command(flash, "end", "End a running flash mood now or in some seconds");
  end->add_option("--org", options->org, "Organisation id")->required();
  end->add_option("--poll", options->poll, "Flash mood id")->required();
  end->add_option("--in", options->in_seconds, "Seconds from now (0: now)")->capture_default_str();
  cli.choose(end, [options, &data_dir = cli.data_dir] { return end_poll(data_dir, *options); });
}

}  // namespace quorvel::admin
