/*
 * Runs the helper processes of the tests and finds free ports for them. ChildProcess starts a
 * program as the leader of a new process group, so that Stop can signal it together with its
 * descendants in that group. Xvfb builds on it and learns its display number from the server
 * through a pipe.
 */
#include "xvfb.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace quorvel::host::e2e {

bool ChildProcess::Start(const std::vector<std::string>& argv) {
  // The pointers borrow the strings in argv, and the list must end with a null pointer.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 means that the child's own pid becomes the group id, which is why Stop can use kill
  // with -pid_.
  posix_spawnattr_setpgroup(&attr, 0);
  int rc = posix_spawnp(&pid_, args[0], nullptr, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) pid_ = -1;
  return rc == 0;
}

void ChildProcess::Stop() {
  if (pid_ <= 0) return;
  kill(-pid_, SIGTERM);
  // Allows about 5 seconds (50 times 100 ms) for a normal exit before the whole group is killed.
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      kill(-pid_, SIGKILL);  // anything the leader left behind in its group
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(-pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string Xvfb::Start(int timeout_ms) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  // Only the read end is closed on exec. The server must inherit the write end, whose number it
  // gets as an argument.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  std::vector<std::string> argv{"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                "-screen",   "0",          "1920x1080x24",
                                "-nolisten", "tcp"};
  bool started = process_.Start(argv);
  // Without closing this copy, read would never report end of file if the server died early.
  close(fds[1]);
  std::string display;
  if (started) {
    pollfd pfd{fds[0], POLLIN, 0};
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline && text.find('\n') == std::string::npos) {
      if (poll(&pfd, 1, 100) > 0) {
        char buffer[32];
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
      }
    }
    // Only a complete line counts: "99" followed by a newline gives ":99".
    if (text.find('\n') != std::string::npos) display = ":" + text.substr(0, text.find('\n'));
  }
  close(fds[0]);
  if (display.empty()) process_.Stop();
  return display;
}

int FreeLocalPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose; getsockname then tells which port it was.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  int port = -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

}  // namespace quorvel::host::e2e
