// Runs `quorvel-server` subcommands the way an operator does, capturing their output.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quorvel::testing {

struct CommandResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs quorvel-server with `args` (no shell), `input` on stdin.
CommandResult run_server_command(const std::vector<std::string>& args,
                                 const std::string& input = {});

// `quorvel-server admin <args> --data-dir <dir>`.
CommandResult run_admin(const std::filesystem::path& data_dir, std::vector<std::string> args,
                        const std::string& input = {});

}  // namespace quorvel::testing
