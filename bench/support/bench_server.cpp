/*
 * Drives the server binary in two ways: short admin commands run through the shell to fill a data
 * folder, and one long-lived child process that serves it. The organisation must exist before
 * members are added or tokens minted, which `seed_members` does in that order. `start_server` then
 * forks the server on a port the kernel has just handed out and returns once a connection
 * succeeds. The `Server` value carries the process id that `peak_rss_kib` and `stop_server` need.
 */
#include "bench_server.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace asio = boost::asio;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;

std::string run_command(const std::string& command) {
  // Only standard output is captured and the exit status is not returned, so callers judge the
  // outcome from the text.
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  ::pclose(pipe);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::uint16_t free_port() {
  asio::io_context io;
  // Port 0 lets the kernel choose; the acceptor closes on return, which frees the port for the
  // server.
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

fs::path fresh_data_dir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string admin_command(const std::string& binary, const fs::path& data_dir,
                          const std::string& args) {
  // The single quotes keep paths with spaces whole, so the paths must not contain one. `args` is
  // left bare because it holds several words.
  return "'" + binary + "' admin " + args + " --data-dir '" + data_dir.string() + "'";
}

void create_bench_org(const std::string& binary, const fs::path& data_dir) {
  run_command(admin_command(binary, data_dir, "org create --id o1 --name Bench") + " >/dev/null");
}

std::string mint_token(const std::string& binary, const fs::path& data_dir,
                       const std::string& uid) {
  return run_command(admin_command(binary, data_dir, "mint-token --uid " + uid + " --org o1"));
}

std::vector<std::string> seed_members(const std::string& binary, const fs::path& data_dir,
                                      int members) {
  const std::string admin = "'" + binary + "' admin ";
  const std::string folder = " --data-dir '" + data_dir.string() + "'";
  create_bench_org(binary, data_dir);
  // Two shells read this. The outer one turns `\$0` into `$0`; the inner one, started by xargs
  // with a number as `$0`, expands it, so 7 gives u7. It prints "7 <token>", and only if the
  // member was added.
  const std::string each = admin + "member add --org o1 --uid u\\$0 --email u\\$0@bench.example " +
                           "--first-name Membre --last-name \\$0" + folder + " >/dev/null && " +
                           "echo \\$0 \\$(" + admin + "mint-token --uid u\\$0 --org o1" + folder +
                           ")";
  const std::string listing = run_command("seq 0 " + std::to_string(members - 1) +
                                          " | xargs -P 8 -n 1 sh -c \"" + each + "\"");
  std::vector<std::string> tokens(static_cast<std::size_t>(members));
  std::istringstream lines(listing);
  // Eight jobs run at once and finish in any order, so the number on each line, not its position,
  // says whose token it is. A slot left empty is caught below.
  for (std::size_t index = 0; lines >> index;) {
    if (index >= tokens.size() || !(lines >> tokens[index])) break;
  }
  for (const auto& token : tokens) {
    if (token.empty()) throw std::runtime_error("could not create the members");
  }
  return tokens;
}

Server start_server(const std::string& binary, const fs::path& data_dir,
                    const std::vector<std::string>& extra_args) {
  Server server{-1, free_port()};
  std::vector<std::string> args{binary,       "--log-level",    "warn",
                                "serve",      "--port",         std::to_string(server.port),
                                "--data-dir", data_dir.string()};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  // Noted before the fork: the death signal covers only a parent that dies after `prctl`, so the
  // child compares its parent with this to catch an earlier death.
  const pid_t parent = ::getpid();
  server.pid = ::fork();
  if (server.pid == 0) {
    // Stopped when the benchmark dies, whatever kills it (a signal, an abort): a server left
    // running would hold its port and skew the next measurements.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    // The signals the benchmark blocks to take them on a thread of its own reach the server.
    sigset_t none;
    // A signal mask survives both `fork` and `execv`, so it has to be emptied here.
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& arg : args) argv.push_back(arg.data());
    // `execv` finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  // Tries up to 500 times with 20 ms pauses, about ten seconds in all, with a new socket each
  // time.
  for (int i = 0; i < 500; ++i) {
    try {
      asio::io_context io;
      tcp::socket socket(io);
      socket.connect({asio::ip::make_address("127.0.0.1"), server.port});
      return server;
    } catch (const std::exception&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  throw std::runtime_error("server did not start");
}

long peak_rss_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The label is six characters long; `stol` skips the blanks after it and stops before the
    // unit.
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

void stop_server(Server& server) {
  // To `kill`, 0 or -1 means a whole group of processes, so an unset id must not reach it. The id
  // is reset at the end, which makes a second call do nothing.
  if (server.pid <= 0) return;
  ::kill(server.pid, SIGTERM);
  int status = 0;
  ::waitpid(server.pid, &status, 0);
  server.pid = -1;
}
