/*
 * Ties a benchmark's server and data folder to one object: a watcher thread waits for a stop
 * signal while the destructor covers ordinary ends, and both go through finish(), with the mutex
 * guarding the server they share.
 */
#include "run_guard.h"

#include <pthread.h>

#include <cstdlib>
#include <iostream>

RunGuard::RunGuard(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {
  sigemptyset(&signals_);
  for (const int stop : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) sigaddset(&signals_, stop);
  // Must come before the thread starts: it inherits this mask, and sigwait needs its signals
  // blocked.
  pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
  watcher_ = std::thread([this] {
    int signal_number = 0;
    sigwait(&signals_, &signal_number);
    if (signal_number == SIGUSR1) return;  // the run is over: the guard is going
    finish();
    std::cerr << "stopped by signal " << signal_number << ": server stopped, data folder removed"
              << std::endl;
    std::_Exit(128 + signal_number);
  });
}

RunGuard::~RunGuard() {
  finish();
  pthread_kill(watcher_.native_handle(), SIGUSR1);
  watcher_.join();
}

void RunGuard::set_server(Server server) {
  std::lock_guard lock(mutex_);
  server_ = server;
}

Server RunGuard::server() const {
  std::lock_guard lock(mutex_);
  return server_;
}

void RunGuard::finish() {
  std::lock_guard lock(mutex_);
  stop_server(server_);
  std::error_code ignored;
  std::filesystem::remove_all(data_dir_, ignored);
}
