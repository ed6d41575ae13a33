// A slow read on one connection must not hold up the other connections of its lane: document
// reads run on the worker pool, the lanes only carry the bytes.
#include "documents_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvel::testing {
namespace {

using Clock = std::chrono::steady_clock;

// A keep-alive HTTP/1.1 connection: one request at a time, each answer read whole.
class Connection {
 public:
  explicit Connection(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("cannot connect");
    }
  }
  ~Connection() { ::close(fd_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void send(const std::string& method, const std::string& target, const std::string& body = {},
            const std::string& token = {}) {
    std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!token.empty()) request += "Authorization: Bearer " + token + "\r\n";
    if (method == "POST") {
      request +=
          "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
          "\r\n";
    }
    request += "\r\n" + body;
    for (std::size_t sent = 0; sent < request.size();) {
      const auto n = ::send(fd_, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) throw std::runtime_error("cannot send");
      sent += static_cast<std::size_t>(n);
    }
  }

  // The status of the next answer; its body is read and dropped.
  int receive() {
    std::string head;
    while (head.find("\r\n\r\n") == std::string::npos) fill(head);
    const auto end = head.find("\r\n\r\n") + 4;
    const auto at = head.find("Content-Length: ");
    if (at == std::string::npos || at > end) throw std::runtime_error("no Content-Length");
    const auto length = std::stoul(head.substr(at + 16));
    std::size_t received = head.size() - end;
    std::string chunk;
    while (received < length) {
      chunk.clear();
      fill(chunk);
      received += chunk.size();
    }
    return std::stoi(head.substr(9, 3));
  }

  // Whether some of an answer has arrived and waits to be read.
  [[nodiscard]] bool has_data() const {
    pollfd entry{fd_, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0;
  }

 private:
  void fill(std::string& into) {
    char buffer[65536];
    const auto n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) throw std::runtime_error("connection closed");
    into.append(buffer, static_cast<std::size_t>(n));
  }

  int fd_;
};

class SlowReads : public DocumentsFixture {
 protected:
  static constexpr int kMembers = 5000;
  // More connections than the server has lanes (eight at most): accepted in a row, one of them
  // shares the slow connection's lane whatever their number.
  static constexpr int kOthers = 8;

  void SetUp() override {
    DocumentsFixture::SetUp();
    server_->stop(SIGTERM);
    const std::string bio(2000, 'b');
    for (int first = 0; first < kMembers; first += 500) {
      std::vector<std::string> writes;
      for (int i = first; i < first + 500; ++i) {
        writes.push_back(nlohmann::json{{"op", "set"},
                                        {"path", "orgs/o1/users/m" + std::to_string(i)},
                                        {"data", {{"pseudo", "Membre"}, {"bio", bio}}}}
                             .dump());
      }
      seed(writes);
    }
    server_->restart();
  }
};

TEST_F(SlowReads, OtherConnectionsOfTheLaneAnswerWhileALargeQueryRuns) {
  Connection slow(server_->port());
  std::vector<std::unique_ptr<Connection>> others(kOthers);
  for (auto& other : others) other = std::make_unique<Connection>(server_->port());

  const auto started = Clock::now();
  slow.send("POST", "/v1/query", R"({"query":{"collection":"orgs/o1/users"}})", token_u1_);
  // A health check and a small read on each other connection, one after the other.
  auto slowest_small = Clock::duration::zero();
  for (auto& other : others) {
    for (const bool health : {true, false}) {
      const auto sent = Clock::now();
      if (health) {
        other->send("GET", "/healthz");
      } else {
        other->send("POST", "/v1/get", R"({"path":"orgs/o1/users/u2"})", token_u1_);
      }
      EXPECT_EQ(other->receive(), 200);
      slowest_small = std::max(slowest_small, Clock::now() - sent);
    }
  }
  // Every small request was answered before the large query's answer began: none waited for it.
  const bool query_answered_first = slow.has_data();
  EXPECT_EQ(slow.receive(), 200);
  const auto query_time = Clock::now() - started;
  EXPECT_FALSE(query_answered_first)
      << "the query took " << std::chrono::duration<double, std::milli>(query_time).count()
      << " ms, the slowest small request "
      << std::chrono::duration<double, std::milli>(slowest_small).count() << " ms";
}

}  // namespace
}  // namespace quorvel::testing
