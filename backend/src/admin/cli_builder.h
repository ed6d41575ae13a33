// Helpers shared by the files that declare admin subcommands.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

namespace quorvel::admin {

struct CliBuilder {
  // Adds a subcommand that takes --data-dir.
  std::function<CLI::App*(CLI::App* parent, const char* name, const char* description)> command;
  // Makes `action` the command to run when `sub` is chosen.
  std::function<void(CLI::App* sub, std::function<int()> action)> choose;
  // The data folder chosen on the command line (valid once parsed).
  const std::string& data_dir;
};

void add_organisation_commands(CLI::App* admin, const CliBuilder& cli);
void add_member_commands(CLI::App* admin, const CliBuilder& cli);
void add_check_command(CLI::App* admin, const CliBuilder& cli);
void add_notify_command(CLI::App* admin, const CliBuilder& cli);
void add_flash_command(CLI::App* admin, const CliBuilder& cli);
void add_stats_command(CLI::App* admin, const CliBuilder& cli);
void add_backup_commands(CLI::App* admin, const CliBuilder& cli);

}  // namespace quorvel::admin
