#include "support/postgres_cluster.h"

#include "store/postgres/connection.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace quorvel::testing {

namespace {

namespace fs = std::filesystem;

std::unique_ptr<PostgresCluster>& the_cluster() {
  static std::unique_ptr<PostgresCluster> cluster;
  return cluster;
}

// The bin folder of the newest PostgreSQL version installed.
std::string postgres_bin() {
  std::string newest;
  int newest_version = -1;
  const fs::path root = "/usr/lib/postgresql";
  if (fs::exists(root)) {
    for (const auto& entry : fs::directory_iterator(root)) {
      const auto bin = entry.path() / "bin";
      if (!fs::exists(bin / "initdb") || !fs::exists(bin / "pg_ctl")) continue;
      const int version = std::atoi(entry.path().filename().c_str());
      if (version > newest_version) {
        newest_version = version;
        newest = bin.string();
      }
    }
  }
  if (newest.empty()) {
    throw std::runtime_error(
        "no PostgreSQL server under /usr/lib/postgresql (Debian package postgresql)");
  }
  return newest;
}

// initdb refuses to run as root: the cluster then belongs to the `postgres` system user.
bool as_root() { return ::geteuid() == 0; }

std::vector<std::string> as_cluster_owner(std::vector<std::string> args) {
  if (as_root()) args.insert(args.begin(), {"runuser", "-u", "postgres", "--"});
  return args;
}

// Starts a program with its output appended to `log` (and its input from `input`, if given).
pid_t spawn(std::vector<std::string> args, const std::string& log, int input = -1) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input >= 0) posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + args[0]);
  return pid;
}

// Runs a program of the cluster's owner to its end; throws unless it succeeds.
void run(const std::vector<std::string>& args, const std::string& log) {
  const pid_t pid = spawn(as_cluster_owner(args), log);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::ifstream in(log);
    const std::string output((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    throw std::runtime_error(args[0] + " failed:\n" + output);
  }
}

// A TCP port that was free a moment ago: it names the cluster's socket file.
int free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  auto* generic = reinterpret_cast<sockaddr*>(&address);
  if (::bind(fd, generic, sizeof address) != 0 || ::getsockname(fd, generic, &length) != 0) {
    ::close(fd);
    throw std::runtime_error("no free port");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

class ClusterEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { PostgresCluster::shut_down(); }
};

// NOLINTNEXTLINE(cert-err58-cpp): registered before main() as GoogleTest asks.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ClusterEnvironment);

}  // namespace

PostgresCluster& PostgresCluster::instance() {
  auto& cluster = the_cluster();
  if (!cluster) cluster.reset(new PostgresCluster());
  return *cluster;
}

void PostgresCluster::shut_down() { the_cluster().reset(); }

PostgresCluster::PostgresCluster() : bin_(postgres_bin()), port_(free_port()) {
  // As root, a folder the `postgres` user can reach whatever TMPDIR says (root's own may be
  // closed).
  const fs::path parent = as_root() ? fs::path("/tmp") : fs::temp_directory_path();
  std::string folder = (parent / "quorvel-pg-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) throw std::runtime_error("cannot create a folder");
  folder_ = folder;
  start_reaper();
  if (as_root()) {
    const passwd* user = ::getpwnam("postgres");
    if (user == nullptr) throw std::runtime_error("no `postgres` user to run the cluster as");
    if (::chown(folder_.c_str(), user->pw_uid, user->pw_gid) != 0) {
      throw std::runtime_error("cannot give the cluster's folder to `postgres`");
    }
  }
  const std::string data = folder_ + "/data";
  const std::string log = folder_ + "/setup.log";
  run({bin_ + "/initdb", "-D", data, "-U", "postgres", "-A", "trust", "-E", "UTF8", "--locale=C",
       "--no-sync"},
      log);
  {
    // Only the socket in the folder; nothing to keep on a crash, so nothing flushed.
    std::ofstream conf(data + "/postgresql.conf", std::ios::app);
    conf << "listen_addresses = ''\n"
         << "unix_socket_directories = '" << folder_ << "'\n"
         << "port = " << port_ << "\n"
         << "fsync = off\nfull_page_writes = off\nsynchronous_commit = off\n"
         << "max_connections = 200\n";
  }
  // -w: returns once the server accepts connections.
  run({bin_ + "/pg_ctl", "-D", data, "-l", folder_ + "/server.log", "-w", "-t", "60", "start"},
      log);
}

void PostgresCluster::start_reaper() {
  // The reaper waits for the end of its input: the pipe's other end closes when this process
  // ends or crashes, or when the cluster is shut down. It then stops the server and removes the
  // folder, so that no cluster outlives its test binary.
  std::array<int, 2> pipe{};
  if (::pipe2(pipe.data(), O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  std::vector<std::string> script = {
      "sh", "-c", R"(cat >/dev/null; "$@" >/dev/null 2>&1; rm -rf "$0")", folder_};
  for (auto& arg : as_cluster_owner(
           {bin_ + "/pg_ctl", "-D", folder_ + "/data", "-m", "immediate", "-w", "stop"})) {
    script.push_back(std::move(arg));
  }
  reaper_ = spawn(std::move(script), "/dev/null", pipe[0]);
  ::close(pipe[0]);
  reaper_input_ = pipe[1];
}

PostgresCluster::~PostgresCluster() {
  ::close(reaper_input_);
  int status = 0;
  ::waitpid(reaper_, &status, 0);
}

void PostgresCluster::restart() {
  run({bin_ + "/pg_ctl", "-D", folder_ + "/data", "-l", folder_ + "/server.log", "-m", "fast", "-w",
       "-t", "60", "restart"},
      folder_ + "/setup.log");
}

std::string PostgresCluster::connection(const std::string& database) const {
  return "host=" + folder_ + " port=" + std::to_string(port_) + " user=postgres dbname=" + database;
}

std::string PostgresCluster::create_database() {
  const std::string name = "test_" + std::to_string(++databases_);
  store::postgres::Connection admin(connection("postgres"));
  // The name is ours (a counter), not a value from a test: identifiers cannot be parameters.
  admin.exec("CREATE DATABASE " + name);
  return connection(name);
}

}  // namespace quorvel::testing
