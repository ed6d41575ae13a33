#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace quorvel::host::e2e {

// A child process in its own process group; the destructor ends the whole group.
class ChildProcess {
 public:
  // Starts `argv` with this process's environment; descriptors without FD_CLOEXEC are
  // inherited. Returns false when it cannot start.
  bool Start(const std::vector<std::string>& argv);
  void Stop();
  bool running() const { return pid_ > 0; }
  ~ChildProcess() { Stop(); }

 private:
  pid_t pid_ = -1;
};

// An Xvfb server on a display number it picks itself.
class Xvfb {
 public:
  // Starts the server; returns its display (":N") or "" on failure within `timeout_ms`.
  std::string Start(int timeout_ms);

 private:
  ChildProcess process_;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
int FreeLocalPort();

}  // namespace quorvel::host::e2e
