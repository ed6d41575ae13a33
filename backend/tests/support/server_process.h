// Starts a real quorvel-server process for integration tests and talks to it over TCP.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quorvel::testing {

struct HttpResult {
  int status = 0;
  std::string headers;
  std::string body;
};

// Sends one HTTP/1.1 request to 127.0.0.1:port and reads the whole answer.
HttpResult http_request(std::uint16_t port, const std::string& method, const std::string& target,
                        const std::string& body = {}, const std::vector<std::string>& headers = {});

// Returns a port that was free a moment ago.
std::uint16_t free_port();

class ServerProcess {
 public:
  // Starts `quorvel-server serve --port <free> <extra_args...>` and waits for /healthz.
  explicit ServerProcess(std::vector<std::string> extra_args = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  [[nodiscard]] std::uint16_t port() const { return port_; }
  [[nodiscard]] pid_t pid() const { return pid_; }
  // Sends a signal and waits for the process; returns its exit status as waitpid reports it.
  int stop(int signal_number);

 private:
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace quorvel::testing
