// HTTP server: accepts connections, reads requests and hands each to a router.
// One coroutine per connection, on the server's io_context or on one of its connection threads;
// handlers must not block, and may run on several threads at once.
#pragma once

#include "common/http_answers.h"
#include "net/client_address.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "net/body_budget.h"
#include "net/connection_slots.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::net {

struct ServerConfig {
  std::string address = "127.0.0.1";
  std::uint16_t port = 8787;
  // Folder holding the web client's static export; empty when the server serves no pages.
  std::optional<std::filesystem::path> web_root;
  // Body of one request from a signed-in caller (a valid bearer token), and from anyone else.
  std::size_t max_body_bytes = std::size_t{10} * 1024 * 1024;
  std::size_t max_anonymous_body_bytes = std::size_t{1} << 20;
  // Bodies held at once, all connections together (net/body_budget.h).
  BodyBudgetLimits body_budget;
  // Connections open at once, HTTP and WebSocket together; fewer when the process may not open
  // that many descriptors (see HttpServer::start).
  std::size_t max_connections = 10'000;
  // Connections open at once from one client address (the peer, or the forwarded client of a
  // trusted proxy; IPv6 addresses by /64 network). Members behind one NAT share it.
  std::size_t max_connections_per_address = 256;
  // Browser origins allowed besides the server's own (CORS and WebSocket upgrades): the desktop
  // program's pages. The web client's development server is added in development mode only.
  std::vector<std::string> allowed_origins = {"quorvel-app://localhost"};
  // Reverse proxies whose X-Forwarded-For header names the client (none by default: the
  // header is then ignored, since any client can write it).
  TrustedProxies trusted_proxies;
  // Threads serving the connections, each connection staying on one; 0 serves them on the
  // io_context given to the server.
  std::size_t connection_threads = 0;
};

// Answers a request, or returns nothing to let the next stage (static files, 404) answer.
using RouteHandler = std::function<std::optional<http::Response>(const http::Request&)>;
// Same, for handlers that wait (for a commit, for example) without blocking the I/O thread.
using AsyncRouteHandler =
    std::function<boost::asio::awaitable<std::optional<http::Response>>(const http::Request&)>;
// Takes over a connection whose request asks for a WebSocket upgrade on the registered target;
// the connection keeps its slot for as long as it stays open.
using UpgradeHandler = std::function<void(boost::asio::ip::tcp::socket socket,
                                          http::Request request, ConnectionSlot slot)>;
// Whether an Authorization header carries a valid token. Requests that do not are anonymous:
// smaller bodies and a smaller share of the body budget.
using TokenCheck = std::function<bool(std::string_view authorization)>;
// The largest body a signed-in caller may send with this request (its head only), when it is
// not max_body_bytes: a file upload takes what its path allows. Nothing keeps max_body_bytes.
using BodyLimit = std::function<std::optional<std::size_t>(const http::Request& head)>;

class HttpServer {
 public:
  HttpServer(boost::asio::io_context& io, ServerConfig config);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Registers a handler tried, in registration order, before the static files.
  void add_route(RouteHandler handler);
  void add_async_route(AsyncRouteHandler handler);
  // Hands WebSocket upgrades of `target` (e.g. "/v1/listen") to `handler`, after the origin check.
  void set_upgrade_handler(std::string target, UpgradeHandler handler);
  // Without one, every request is treated as signed in.
  void set_token_check(TokenCheck check);
  void set_body_limit(BodyLimit limit);

  // Binds and starts accepting. Throws boost::system::system_error when the port is taken.
  // The connection cap is lowered, if need be, to leave room under the process's limit of open
  // descriptors for the files the server opens itself.
  void start();
  // Stops accepting, and stops the connection threads (their open connections are dropped).
  void stop();
  // The port actually bound (useful when the configured port is 0).
  [[nodiscard]] std::uint16_t port() const;
  // The connection cap in force (after start()).
  [[nodiscard]] std::size_t max_connections() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace quorvel::net
