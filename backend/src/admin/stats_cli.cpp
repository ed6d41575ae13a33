// `admin stats run`: the weekly close of one organisation on demand, for the last complete week
// or a given one (to fill a week the job missed, or to redo one after a data correction).
#include "admin/admin_session.h"
#include "admin/cli_builder.h"
#include "admin/org_commands.h"
#include "common/clock.h"
#include "domains/stats/stats_engine.h"
#include "domains/stats/stats_job.h"

#include <iostream>
#include <memory>

namespace quorvel::admin {

namespace {

struct RunOptions {
  std::string org;
  std::string week;  // empty: the last complete week
  int history = functions::stats::kHistoryWeeks;
};

int run_stats(const std::string& data_dir, const RunOptions& options) {
  auto session = AdminSession::open(data_dir);
  if (!session.ok()) return fail(session.status());
  const std::string week =
      options.week.empty() ? functions::stats::last_complete_week(epoch_seconds()) : options.week;
  auto written = functions::stats::run_statistics(session.value()->store(), options.org, week,
                                                  options.history);
  if (!written.ok()) return fail(written.status());
  std::cout << "Statistiques de " << week << " : " << written.value() << " documents écrits.\n";
  return 0;
}

}  // namespace

void add_stats_command(CLI::App* admin, const CliBuilder& cli) {
  auto* stats = admin->add_subcommand("stats", "Manager statistics");
  stats->require_subcommand(1);
  auto options = std::make_shared<RunOptions>();
  auto* run = cli.command(stats, "run", "Compute an organisation's statistics for a closed week");
  run->add_option("--org", options->org, "Organisation id")->required();
  run->add_option("--week", options->week, "ISO week, e.g. 2025-W07 (default: the last closed)");
  run->add_option("--history", options->history, "Weeks of history")->capture_default_str();
  cli.choose(run, [options, &data_dir = cli.data_dir] { return run_stats(data_dir, *options); });
}

}  // namespace quorvel::admin
