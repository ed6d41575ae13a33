// A throw-away PostgreSQL cluster for the tests of the PostgreSQL engine: Debian's initdb and
// pg_ctl (the newest version installed) in a temporary folder, reached through a unix socket in
// that folder only. Started on first use, once per test binary; stopped and removed by the
// GoogleTest environment at the end of the run, or by a watching process if the binary crashes.
#pragma once

#include <sys/types.h>

#include <string>

namespace quorvel::testing {

class PostgresCluster {
 public:
  // The running cluster, started on first call. Fails the calling test when it cannot start.
  static PostgresCluster& instance();
  // Stops and removes the cluster if it was started.
  static void shut_down();

  // A fresh, empty database; its libpq connection string.
  std::string create_database();
  // Restarts the server (fast shutdown): every open connection is dropped.
  void restart();
  // The connection string of an existing database.
  [[nodiscard]] std::string connection(const std::string& database) const;

  ~PostgresCluster();
  PostgresCluster(const PostgresCluster&) = delete;
  PostgresCluster& operator=(const PostgresCluster&) = delete;

 private:
  PostgresCluster();
  // Starts the process that stops and removes the cluster once this one lets go of it.
  void start_reaper();

  std::string folder_;
  std::string bin_;
  int port_ = 0;
  int databases_ = 0;
  pid_t reaper_ = -1;
  int reaper_input_ = -1;
};

}  // namespace quorvel::testing
