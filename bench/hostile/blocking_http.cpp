#include "blocking_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string_view>

namespace {

std::optional<std::size_t> content_length(std::string_view head) {
  static constexpr std::string_view kName = "content-length:";
  for (std::size_t at = head.find("\r\n"); at != std::string_view::npos;
       at = head.find("\r\n", at + 2)) {
    const auto line = head.substr(at + 2, kName.size());
    const bool same = std::equal(line.begin(), line.end(), kName.begin(), kName.end(),
                                 [](char a, char b) { return std::tolower(a) == b; });
    if (same) return std::stoul(std::string(head.substr(at + 2 + kName.size(), 20)));
  }
  return std::nullopt;
}

}  // namespace

int connect_loopback(std::uint16_t port, const std::string& source) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  if (!source.empty()) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (::inet_pton(AF_INET, source.c_str(), &local.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      ::close(fd);
      return -1;
    }
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  const timeval timeout{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  return fd;
}

BlockingHttp::~BlockingHttp() { drop(); }

bool BlockingHttp::connect() {
  if (fd_ >= 0) return true;
  fd_ = connect_loopback(port_, source_);
  pending_.clear();
  return fd_ >= 0;
}

void BlockingHttp::drop() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int BlockingHttp::post(const std::string& target, const std::string& body,
                       const std::string& token) {
  std::string request =
      "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
  if (!token.empty()) request += "Authorization: Bearer " + token + "\r\n";
  request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  request += body;
  return send(request);
}

int BlockingHttp::get(const std::string& target) {
  return send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

int BlockingHttp::send(const std::string& request) {
  if (!connect()) return 0;
  for (std::size_t sent = 0; sent < request.size();) {
    const ssize_t n = ::send(fd_, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server may answer (413, 503) before taking the whole body
    sent += static_cast<std::size_t>(n);
  }
  std::array<char, 65536> chunk{};
  for (;;) {
    const auto end = pending_.find("\r\n\r\n");
    if (end != std::string::npos) {
      const std::string_view head(pending_.data(), end + 2);
      const auto length = content_length(head).value_or(0);
      if (pending_.size() >= end + 4 + length) {
        const int status = pending_.size() > 12 ? std::stoi(pending_.substr(9, 3)) : 0;
        const bool closing = head.find("Connection: close") != std::string_view::npos ||
                             head.find("connection: close") != std::string_view::npos;
        pending_.erase(0, end + 4 + length);
        if (closing) drop();
        return status;
      }
    }
    const ssize_t got = ::recv(fd_, chunk.data(), chunk.size(), 0);
    if (got <= 0) {
      drop();
      return 0;
    }
    pending_.append(chunk.data(), static_cast<std::size_t>(got));
  }
}
