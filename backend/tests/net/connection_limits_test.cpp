// The limits that keep one client from exhausting the server, against the real server: the cap
// on connections, the pause when descriptors run out, the budget of request bodies held before
// they are answered, and the cap on live-query connections per account.
#include "integration/documents_fixture.h"
#include "support/ws_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace quorvel::testing {
namespace {

using namespace std::chrono_literals;

// A client connection kept open by the test; closed when destroyed.
class Connection {
 public:
  // From `source` (another loopback address, 127.0.0.2 for example) when given.
  explicit Connection(std::uint16_t port, const std::string& source = {})
      : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    if (!source.empty()) {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      if (::inet_pton(AF_INET, source.c_str(), &local.sin_addr) != 1 ||
          ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd_);
        throw std::runtime_error("cannot bind to " + source);
      }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd_);
      throw std::runtime_error("cannot connect");
    }
    const timeval timeout{5, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  }
  ~Connection() { ::close(fd_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void send(const std::string& text) const { ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL); }
  // What arrives until the peer closes, `bytes` have come, or nothing comes for 5 s.
  [[nodiscard]] std::string receive(std::size_t bytes = SIZE_MAX) const {
    std::string out;
    char chunk[4096];
    while (out.size() < bytes) {
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      out.append(chunk, static_cast<std::size_t>(n));
    }
    return out;
  }
  // Upgrades to a live-query connection; true when the server accepts.
  [[nodiscard]] bool upgrade(const std::string& forwarded = {}) const {
    send(
        "GET /v1/listen HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
        "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
        "Sec-WebSocket-Version: 13\r\n" +
        forwarded_header(forwarded) + "\r\n");
    return receive(12).starts_with("HTTP/1.1 101");
  }
  static std::string forwarded_header(const std::string& forwarded) {
    return forwarded.empty() ? std::string() : "X-Forwarded-For: " + forwarded + "\r\n";
  }
  // What has arrived so far, read without waiting.
  const std::string& poll() {
    char chunk[4096];
    for (ssize_t n; (n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT)) > 0;) {
      polled_.append(chunk, static_cast<std::size_t>(n));
    }
    return polled_;
  }
  // One keep-alive health check, sent as a proxy sends it when `forwarded` names a client; true
  // when answered.
  [[nodiscard]] bool check_health(const std::string& forwarded = {}) const {
    send("GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n" + forwarded_header(forwarded) + "\r\n");
    const std::string answer = receive(std::string_view(R"({"status":"ok"})").size() + 80);
    return answer.starts_with("HTTP/1.1 200");
  }

 private:
  int fd_;
  std::string polled_;
};

// A request whose head announces `length` bytes of body, of which only a few are sent: it holds
// its room in the body budget until the server gives up on it or the connection closes.
std::unique_ptr<Connection> hanging_upload(std::uint16_t port, std::size_t length,
                                           const std::string& token = "") {
  auto connection = std::make_unique<Connection>(port);
  std::string head =
      "POST /v1/commit HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
  if (!token.empty()) head += "Authorization: Bearer " + token + "\r\n";
  connection->send(head + "Content-Length: " + std::to_string(length) + "\r\n\r\n{\"wri");
  return connection;
}

// Tries `attempt` every 50 ms for up to 3 s: the server frees what a closed connection held
// a moment after the close.
bool eventually(const std::function<bool()>& attempt) {
  for (int i = 0; i < 60; ++i) {
    if (attempt()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

int status_of(const std::string& answer) {
  return answer.size() >= 12 ? std::stoi(answer.substr(9, 3)) : 0;
}

// The uploads answered 503 so far. The server reads the heads of uploads sent together in any
// order, so which of them is refused is not known in advance.
std::vector<Connection*> refused_uploads(const std::vector<std::unique_ptr<Connection>>& uploads) {
  std::vector<Connection*> refused;
  for (const auto& upload : uploads) {
    if (status_of(upload->poll()) == 503) refused.push_back(upload.get());
  }
  return refused;
}

TEST(ConnectionLimits, ConnectionsBeyondTheCapAreRefusedClearlyAndTheCapRecovers) {
  ServerProcess server({"--max-connections", "8"});
  std::vector<std::unique_ptr<Connection>> held;
  for (int i = 0; i < 6; ++i) {
    held.push_back(std::make_unique<Connection>(server.port()));
    ASSERT_TRUE(held.back()->check_health()) << i;
  }
  // WebSocket connections count too.
  std::vector<std::unique_ptr<WsClient>> sockets;
  sockets.reserve(2);
  for (int i = 0; i < 2; ++i) sockets.push_back(std::make_unique<WsClient>(server.port()));
  sockets.back()->send({{"type", "ping"}});
  ASSERT_TRUE(sockets.back()->receive());

  const Connection refused(server.port());
  const std::string answer = refused.receive();
  EXPECT_EQ(status_of(answer), 503) << answer;
  EXPECT_NE(answer.find(R"("code":"unavailable")"), std::string::npos) << answer;
  EXPECT_NE(answer.find("Trop de connexions"), std::string::npos) << answer;

  held.pop_back();
  sockets.pop_back();
  EXPECT_TRUE(eventually([&] {
    try {
      return http_request(server.port(), "GET", "/healthz").status == 200 &&
             http_request(server.port(), "GET", "/healthz").status == 200;
    } catch (const std::exception&) {
      return false;
    }
  }));
  for (const auto& connection : held) EXPECT_TRUE(connection->check_health());
}

TEST(ConnectionLimits, OneAddressHoldsItsShareAndOtherAddressesStillGetIn) {
  struct Case {
    std::string name;
    std::vector<std::string> server_args;
    std::size_t share;              // connections the flooding address gets
    std::string flooder_forwarded;  // the client a trusted proxy names for it; empty: direct
    std::string other_source;       // where the other client connects from
    std::string other_forwarded;
  };
  const std::vector<Case> cases{
      {"its limit, by peer address",
       {"--max-connections-per-address", "4"},
       4,
       "",
       "127.0.0.2",
       ""},
      {"its limit, by the client a trusted proxy names",
       {"--max-connections-per-address", "4", "--trusted-proxies", "127.0.0.1"},
       4,
       "203.0.113.7",
       "127.0.0.1",
       "203.0.113.8"},
      // A limit above the total: the last tenth of the total (here 1) is kept for addresses
      // holding few connections.
      {"the total without its reserve",
       {"--max-connections", "12", "--max-connections-per-address", "16"},
       11,
       "",
       "127.0.0.2",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ServerProcess server(c.server_args);
    const auto open_flooder = [&] { return std::make_unique<Connection>(server.port()); };
    // What the flooding address's next connection is answered.
    const auto next_flooder_answer = [&] {
      const auto connection = open_flooder();
      // A direct client is answered at once; a proxy's connection once its request names one.
      if (!c.flooder_forwarded.empty()) {
        connection->send("GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                         Connection::forwarded_header(c.flooder_forwarded) + "\r\n");
      }
      return connection->receive();
    };
    // The flooding address fills its share: keep-alive requests, and a WebSocket, which counts
    // for as long as it is open.
    const auto fill = [&](std::vector<std::unique_ptr<Connection>>& held) {
      while (held.size() + 1 < c.share) {
        held.push_back(open_flooder());
        if (!held.back()->check_health(c.flooder_forwarded)) return false;
      }
      held.push_back(open_flooder());
      return held.back()->upgrade(c.flooder_forwarded);
    };
    std::vector<std::unique_ptr<Connection>> held;
    ASSERT_TRUE(fill(held));

    const auto start = std::chrono::steady_clock::now();
    const std::string refused = next_flooder_answer();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "closed at once";
    EXPECT_EQ(status_of(refused), 503) << refused;
    EXPECT_NE(refused.find("Retry-After: 1"), std::string::npos) << refused;
    EXPECT_NE(refused.find(R"("code":"unavailable")"), std::string::npos) << refused;
    EXPECT_NE(refused.find("Trop de connexions ouvertes depuis votre adresse"), std::string::npos)
        << refused;

    {
      const Connection other(server.port(), c.other_source);
      EXPECT_TRUE(other.check_health(c.other_forwarded));
    }
    for (std::size_t i = 0; i + 1 < held.size(); ++i) {
      EXPECT_TRUE(held[i]->check_health(c.flooder_forwarded)) << "held connection " << i;
    }

    // The WebSocket closes: one place, not more, is free again; then all of them.
    held.pop_back();
    EXPECT_TRUE(eventually([&] {
      held.push_back(open_flooder());
      if (held.back()->check_health(c.flooder_forwarded)) return true;
      held.pop_back();
      return false;
    }));
    EXPECT_EQ(status_of(next_flooder_answer()), 503);
    held.clear();
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(eventually([&] {
      std::vector<std::unique_ptr<Connection>> again;
      return fill(again) && status_of(next_flooder_answer()) == 503;
    }));
  }
}

TEST(ConnectionLimits, OutOfDescriptorsTheServerPausesOnceAndRecovers) {
  const auto log = std::filesystem::temp_directory_path() /
                   ("quorvel-descriptors-" + std::to_string(::getpid()) + ".log");
  std::filesystem::remove(log);
  ServerProcess server({}, log);
  std::size_t open = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(server.pid()) + "/fd")) {
    ++open;
  }
  // Room for some connections more than the server holds now (it opens files of its own too).
  const rlimit tight{open + 24, open + 24};
  ASSERT_EQ(::prlimit(server.pid(), RLIMIT_NOFILE, &tight, nullptr), 0);

  {
    std::vector<std::unique_ptr<Connection>> flood;
    flood.reserve(60);
    for (int i = 0; i < 60; ++i) flood.push_back(std::make_unique<Connection>(server.port()));
    std::this_thread::sleep_for(1500ms);
  }
  // Once the flood has gone, the queued connections are taken in turn and the server answers.
  EXPECT_TRUE(eventually([&] {
    try {
      return Connection(server.port()).check_health();
    } catch (const std::exception&) {
      return false;
    }
  }));
  server.stop(SIGTERM);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  const std::string output = text.str();
  std::size_t pauses = 0;
  for (auto at = output.find("cannot accept connections"); at != std::string::npos;
       at = output.find("cannot accept connections", at + 1)) {
    ++pauses;
  }
  EXPECT_GE(pauses, 1U) << output;
  EXPECT_LE(pauses, 2U) << output;  // once per pause at most, not once per attempt
  EXPECT_NE(output.find("accepting connections again"), std::string::npos) << output;
  std::filesystem::remove(log);
}

using BodyLimits = DocumentsFixture;

TEST_F(BodyLimits, LargeBodiesNeedAValidTokenAndAreRefusedBeforeTheyAreRead) {
  struct Case {
    std::string name;
    std::string authorization;
    int status;
    std::string code;
  };
  const std::vector<Case> cases{
      {"anonymous", "", 413, "invalid-argument"},
      {"token that does not verify", "Authorization: Bearer abc.def.ghi", 401, "unauthenticated"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> headers{"Content-Length: " + std::to_string(2 << 20)};
    if (!c.authorization.empty()) headers.push_back(c.authorization);
    const auto answer = http_request(server_->port(), "POST", "/v1/commit", "", headers);
    EXPECT_EQ(answer.status, c.status) << c.name;
    EXPECT_EQ(error_code(nlohmann::json::parse(answer.body, nullptr, false)), c.code) << c.name;
  }
  // Signed in, the same size is read (and refused for what it says, not for its size).
  const std::string big = R"({"writes":[)" + std::string(2 << 20, ' ') + "]}";
  const auto [status, answer] = call("commit", big, token_u1_);
  EXPECT_EQ(status, 400);
  EXPECT_EQ(answer["error"]["message"], "Liste d'écritures non vide attendue.");
}

TEST_F(BodyLimits, AnonymousBodiesHaveAShareOfTheirOwn) {
  // 32 MiB for requests without a token: of 33 hanging uploads of 1 MiB, 32 fit and one is refused.
  std::vector<std::unique_ptr<Connection>> hanging;
  hanging.reserve(33);
  for (int i = 0; i < 33; ++i) hanging.push_back(hanging_upload(server_->port(), 1 << 20));
  EXPECT_TRUE(eventually([&] { return !refused_uploads(hanging).empty(); }));
  const auto refused = refused_uploads(hanging);
  ASSERT_EQ(refused.size(), 1U);
  const std::string& answer = refused.front()->poll();
  EXPECT_NE(answer.find(R"("code":"unavailable")"), std::string::npos) << answer;
  EXPECT_NE(answer.find("Retry-After: 1"), std::string::npos) << answer;
  // Small anonymous requests (signing in) and members' large ones go on.
  const auto sign_in = http_request(server_->port(), "POST", "/v1/auth/signIn",
                                    R"({"email":"nobody@example.com","password":"secret-123"})");
  EXPECT_EQ(sign_in.status, 400);
  const std::string big = R"({"writes":[)" + std::string(2 << 20, ' ') + "]}";
  EXPECT_EQ(call("commit", big, token_u1_).first, 400);
  // Closing the hanging uploads gives their room back.
  hanging.clear();
  EXPECT_TRUE(eventually([&] {
    const auto answer =
        http_request(server_->port(), "POST", "/v1/commit", std::string(100 << 10, ' '));
    return answer.status == 400;
  }));
}

TEST_F(BodyLimits, AllBodiesTogetherHaveABudget) {
  // 256 MiB in all: of 26 hanging uploads of 10 MiB, 25 fit (250 MiB) and one is refused.
  std::vector<std::unique_ptr<Connection>> hanging;
  hanging.reserve(26);
  for (int i = 0; i < 26; ++i) {
    hanging.push_back(
        hanging_upload(server_->port(), 10 << 20, i % 2 == 0 ? token_u1_ : token_u2_));
  }
  EXPECT_TRUE(eventually([&] { return !refused_uploads(hanging).empty(); }));
  EXPECT_EQ(refused_uploads(hanging).size(), 1U);
  // Small requests are not counted: reads go on.
  EXPECT_EQ(error_code(call("get", R"({"path":"orgs/o1/users/u2"})", token_u2_).second), "ok");
}

using ListenLimits = DocumentsFixture;

TEST_F(ListenLimits, OneAccountHoldsAtMostTwentyLiveConnections) {
  const auto sign_in = [](WsClient& ws, const std::string& token) {
    ws.send({{"type", "auth"}, {"token", token}});
    return ws.receive();
  };
  std::vector<std::unique_ptr<WsClient>> open;
  for (int i = 0; i < 20; ++i) {
    open.push_back(std::make_unique<WsClient>(server_->port()));
    const auto answer = sign_in(*open.back(), token_u1_);
    ASSERT_TRUE(answer && (*answer)["type"] == "auth") << i;
  }
  WsClient one_more(server_->port());
  const auto refused = sign_in(one_more, token_u1_);
  ASSERT_TRUE(refused);
  EXPECT_EQ((*refused)["error"]["code"], "resource-exhausted");
  EXPECT_NE((*refused)["error"]["message"].get<std::string>().find("20 au plus"),
            std::string::npos);
  EXPECT_FALSE(one_more.receive(2s)) << "the refused connection is closed";

  WsClient other_member(server_->port());
  const auto other = sign_in(other_member, token_u2_);
  ASSERT_TRUE(other);
  EXPECT_EQ((*other)["type"], "auth");

  // One closes: its place is free again.
  open.pop_back();
  EXPECT_TRUE(eventually([&] {
    WsClient again(server_->port());
    const auto answer = sign_in(again, token_u1_);
    return answer && (*answer)["type"] == "auth";
  }));
}

}  // namespace
}  // namespace quorvel::testing
