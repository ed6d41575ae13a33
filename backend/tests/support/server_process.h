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
  // Starts `quorvel-server serve --port <free> <extra_args...>` and waits for /healthz. Without a
  // --data-dir argument the server gets a fresh temporary data folder, removed afterwards.
  explicit ServerProcess(std::vector<std::string> extra_args = {});
  // Same, with the server's output written to `log_file` instead of the test's.
  ServerProcess(std::vector<std::string> extra_args, std::filesystem::path log_file);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  [[nodiscard]] std::uint16_t port() const { return port_; }
  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] const std::filesystem::path& data_dir() const { return data_dir_; }
  // Sends a signal and waits for the process; returns its exit status as waitpid reports it.
  int stop(int signal_number);
  // Starts the server again on the same port and data folder (after stop()).
  void restart();

 private:
  void launch();

  std::vector<std::string> args_;
  std::filesystem::path log_file_;
  std::filesystem::path data_dir_;
  bool owns_data_dir_ = false;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
};

// Runs `quorvel-server admin mint-token` for the data folder and returns the ID token, valid for
// `expires_in` seconds (0: the usual hour).
std::string mint_token(const std::filesystem::path& data_dir, const std::string& uid,
                       const std::string& org, int expires_in = 0);

}  // namespace quorvel::testing
