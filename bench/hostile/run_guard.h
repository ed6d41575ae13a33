// The server and data folder of one benchmark run, stopped and removed however the run ends: at
// its end, by an exception (when the guard goes), or by a stop signal (SIGINT, SIGTERM, SIGHUP),
// after which the process exits. When the process is killed outright or aborts, the server stops
// all the same (start_server ties it to this process).
#pragma once

#include "bench_server.h"

#include <csignal>
#include <filesystem>
#include <mutex>
#include <thread>

class RunGuard {
 public:
  // Blocks the stop signals in this thread and in the threads it starts from now on: make the
  // guard before any other thread, so that a thread of its own takes them.
  explicit RunGuard(std::filesystem::path data_dir);
  ~RunGuard();
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;

  void set_server(Server server);
  [[nodiscard]] Server server() const;

 private:
  // Stops the server and removes the data folder; once, whoever calls first.
  void finish();

  const std::filesystem::path data_dir_;
  mutable std::mutex mutex_;
  Server server_;
  sigset_t signals_{};
  std::thread watcher_;
};
