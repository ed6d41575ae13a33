// Command-line administration: `quorvel-server admin <command>` and `quorvel-server seed-demo`.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <optional>
#include <string>

namespace quorvel::admin {

class Commands {
 public:
  // Adds the subcommands to the application.
  explicit Commands(CLI::App& app);
  // After parsing: runs the chosen command and returns its exit code, or nothing when the
  // command line chose none of these.
  std::optional<int> run_if_parsed();

 private:
  std::string data_dir_ = "data";
  std::optional<std::function<int()>> chosen_;
};

}  // namespace quorvel::admin
