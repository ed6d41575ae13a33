// A plain blocking HTTP/1.1 client over one keep-alive connection, cheap enough to run many of
// beside the server it measures.
#pragma once

#include <cstdint>
#include <string>

class BlockingHttp {
 public:
  explicit BlockingHttp(std::uint16_t port) : port_(port) {}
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
  int fd_ = -1;
  std::string pending_;
};

// Opens a connection to 127.0.0.1:port; -1 when refused. Blocking, with a receive timeout.
int connect_loopback(std::uint16_t port);
