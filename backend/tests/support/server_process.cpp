/*
 * Runs the server binary as a child process and speaks plain HTTP to it over loopback sockets. The
 * constructor picks a port, fixes the argument list once and hands over to launch(), which forks,
 * execs and polls the port until a connection succeeds; restart() reuses that list, so port and
 * data folder carry over. pid_ ties the methods together: it is positive while there is a child to
 * reap, and stop() sets it back to -1. mint_token() runs the same binary as a one-off command,
 * apart from any running server.
 */
#include "support/server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "support/server_binary.h"

namespace quorvel::testing {

namespace {

int connect_loopback(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// The port left at 0 in the zeroed address lets the kernel choose one, and getsockname reads the
// choice back. The socket is closed before returning, so nothing reserves the port until the
// server binds it. Returns 0 when bind fails.
std::uint16_t free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 0;
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

HttpResult http_request(std::uint16_t port, const std::string& method, const std::string& target,
                        const std::string& body, const std::vector<std::string>& headers) {
  const int fd = connect_loopback(port);
  if (fd < 0) throw std::runtime_error("cannot connect");
  std::string request =
      method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  for (const auto& header : headers) request += header + "\r\n";
  bool has_length = false;
  for (const auto& header : headers) has_length |= header.rfind("Content-Length:", 0) == 0;
  // A caller's own Content-Length wins, so a test can announce a length that differs from the
  // body. POST and PUT send one even for an empty body.
  if (!has_length && (!body.empty() || method == "POST" || method == "PUT")) {
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  request += "\r\n" + body;
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string raw;
  char chunk[8192];
  // The request asked for Connection: close, so the end of the stream marks the end of the answer.
  for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;)
    raw.append(chunk, static_cast<std::size_t>(n));
  ::close(fd);

  HttpResult result;
  const auto header_end = raw.find("\r\n\r\n");
  // In "HTTP/1.1 200" the status takes characters 9 to 11, hence the minimum of 12.
  if (raw.size() < 12 || header_end == std::string::npos) throw std::runtime_error("bad answer");
  result.status = std::stoi(raw.substr(9, 3));
  result.headers = raw.substr(0, header_end);
  result.body = raw.substr(header_end + 4);
  return result;
}

ServerProcess::ServerProcess(std::vector<std::string> extra_args)
    : ServerProcess(std::move(extra_args), {}) {}

ServerProcess::ServerProcess(std::vector<std::string> extra_args, std::filesystem::path log_file)
    : log_file_(std::move(log_file)), port_(free_port()) {
  args_ = {QUORVEL_SERVER_BINARY, "serve", "--port", std::to_string(port_)};
  // Stopping one short keeps a trailing --data-dir without a value from reading past the end; the
  // last occurrence wins.
  for (std::size_t i = 0; i + 1 < extra_args.size(); ++i) {
    if (extra_args[i] == "--data-dir") data_dir_ = extra_args[i + 1];
  }
  if (data_dir_.empty()) {
    // The process id separates parallel test processes, the counter several servers within one.
    static int counter = 0;
    data_dir_ = std::filesystem::temp_directory_path() /
                ("quorvel-data-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(data_dir_);
    owns_data_dir_ = true;
    args_.insert(args_.end(), {"--data-dir", data_dir_.string()});
  }
  args_.insert(args_.end(), extra_args.begin(), extra_args.end());
  launch();
}

void ServerProcess::restart() {
  if (pid_ > 0) stop(SIGKILL);
  launch();
}

std::string mint_token(const std::filesystem::path& data_dir, const std::string& uid,
                       const std::string& org, int expires_in) {
  std::string command = std::string(QUORVEL_SERVER_BINARY) + " admin mint-token --data-dir '" +
                        data_dir.string() + "' --uid '" + uid + "' --org '" + org + "'";
  if (expires_in > 0) command += " --expires-in " + std::to_string(expires_in);
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run mint-token");
  std::string output;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
  if (::pclose(pipe) != 0) throw std::runtime_error("mint-token failed");
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

void ServerProcess::launch() {
  // execv wants mutable, null-terminated strings, so argv points into this copy, which must
  // outlive it.
  std::vector<std::string> args = args_;
  pid_ = ::fork();
  if (pid_ == 0) {
    if (!log_file_.empty()) {
      // Appending keeps the output from before a restart.
      const int fd = ::open(log_file_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (fd >= 0) {
        ::dup2(fd, STDOUT_FILENO);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
      }
    }
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // A completed TCP connect counts as started; no HTTP request is made.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const int fd = connect_loopback(port_);
    if (fd >= 0) {
      ::close(fd);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Reaped here because the destructor does not run when the constructor throws.
  stop(SIGKILL);
  throw std::runtime_error("server did not start");
}

ServerProcess::~ServerProcess() {
  if (pid_ > 0) stop(SIGKILL);
  if (owns_data_dir_) {
    std::error_code ignored;
    std::filesystem::remove_all(data_dir_, ignored);
  }
}

int ServerProcess::stop(int signal_number) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, signal_number);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  // Forgetting the id keeps a second stop() from signalling a process that has since been given
  // the same number.
  pid_ = -1;
  return status;
}

}  // namespace quorvel::testing
