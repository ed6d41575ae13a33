/*
 * Runs the server binary as a child process, with files in a temporary folder in place of its
 * standard streams, and returns its exit code and both outputs. run_admin only builds the argument
 * list, "admin" first and the data folder last, and leaves the run itself to run_server_command.
 * That call blocks until the child ends, so whatever the command wrote is complete when a test
 * goes on.
 */
#include "people/admin_cli.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/server_binary.h"

namespace quorvel::testing {

namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

}  // namespace

CommandResult run_server_command(const std::vector<std::string>& args, const std::string& input) {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("quorvel-cmd-" + std::to_string(::getpid()) + "-" +
                       std::to_string(reinterpret_cast<std::uintptr_t>(&args)));
  std::filesystem::create_directories(folder);
  const auto in_path = folder / "in";
  const auto out_path = folder / "out";
  const auto err_path = folder / "err";
  // The unnamed stream is closed at the end of this statement, so the input is on disk before the
  // child opens it.
  std::ofstream(in_path) << input;

  std::vector<std::string> argv_strings = {QUORVEL_SERVER_BINARY};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(argv_strings.size() + 1);
  // These pointers refer into argv_strings, which must not change before execv.
  for (auto& arg : argv_strings) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = ::open(in_path.c_str(), O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal is reported as -1; 127 means that execv failed.
  CommandResult result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out_path),
                       read_file(err_path)};
  std::filesystem::remove_all(folder);
  return result;
}

CommandResult run_admin(const std::filesystem::path& data_dir, std::vector<std::string> args,
                        const std::string& input) {
  args.insert(args.begin(), "admin");
  args.emplace_back("--data-dir");
  args.push_back(data_dir.string());
  return run_server_command(args, input);
}

}  // namespace quorvel::testing
