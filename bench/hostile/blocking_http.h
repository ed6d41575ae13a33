// A plain blocking HTTP/1.1 client over one keep-alive connection, cheap enough to run many of
// beside the server it measures.
#pragma once

#include <cstdint>
#include <string>

class BlockingHttp {
 public:
  // Connects from `source` (a local address, 127.0.0.2 for example) when given.
  explicit BlockingHttp(std::uint16_t port, std::string source = {})
      : port_(port), source_(std::move(source)) {}
  ~BlockingHttp();
  BlockingHttp(const BlockingHttp&) = delete;
  BlockingHttp& operator=(const BlockingHttp&) = delete;

  // Sends one request (connecting first when needed) and reads its answer. Returns the status,
  // or 0 when the connection failed; the connection is dropped when the server closes it.
  int post(const std::string& target, const std::string& body, const std::string& token = "");
  int get(const std::string& target);

 private:
  int send(const std::string& request);
  bool connect();
  void drop();

  std::uint16_t port_;
  std::string source_;
  int fd_ = -1;
  std::string pending_;
};

// Opens a connection to 127.0.0.1:port, from `source` when given; -1 when refused. Blocking,
// with a receive timeout.
int connect_loopback(std::uint16_t port, const std::string& source = {});
