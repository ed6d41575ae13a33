#include "net/http_server.h"

#include "metrics/server_metrics.h"
#include "net/cors.h"
#include "net/io_lanes.h"
#include "net/static_files.h"
#include "net/worker_pool.h"

#include <spdlog/spdlog.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

namespace quorvel::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kIdleTimeout = std::chrono::seconds(60);
constexpr auto kFirstBackoff = std::chrono::milliseconds(50);
constexpr auto kMaxBackoff = std::chrono::milliseconds(1000);
constexpr auto kPauseLogInterval = std::chrono::seconds(10);
// Descriptors kept for what the server opens itself (databases, stored files, mail).
constexpr std::size_t kReservedDescriptors = 128;

// The connection cap, lowered to fit under the process's limit of open descriptors.
std::size_t connection_cap(std::size_t configured) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return configured;
  }
  const auto descriptors = static_cast<std::size_t>(limit.rlim_cur);
  const std::size_t room =
      descriptors > 2 * kReservedDescriptors ? descriptors - kReservedDescriptors : descriptors / 2;
  return std::min(configured, room);
}

// What a connection refused for a connection cap is told.
std::string_view busy_message(ConnectionSlots::Refusal refusal) {
  return refusal == ConnectionSlots::Refusal::kAddressFull
             ? "Trop de connexions ouvertes depuis votre adresse, réessayez dans un instant."
             : "Trop de connexions ouvertes, réessayez dans un instant.";
}

// The whole answer of a connection refused as soon as it is accepted.
std::string busy_answer(ConnectionSlots::Refusal refusal) {
  const std::string body = R"({"error":{"code":"unavailable","message":")" +
                           std::string(busy_message(refusal)) + R"(","details":{}}})";
  return "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
         "Retry-After: 1\r\nConnection: close\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

using Clock = std::chrono::steady_clock;

// Counts an answer in the server's metrics, with the time since its request's head was read.
void record_answer(const http::Request& request, http::status status, Clock::time_point started) {
  const std::chrono::duration<double> took = Clock::now() - started;
  metrics::server_metrics().record_request(request.target(), static_cast<unsigned>(status),
                                           took.count());
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return std::move(buffer).str();
}

}  // namespace

struct HttpServer::State : std::enable_shared_from_this<HttpServer::State> {
  State(asio::io_context& io, ServerConfig config)
      : io(io), config(std::move(config)), origins(this->config.allowed_origins), acceptor(io) {}

  asio::io_context& io;
  ServerConfig config;
  OriginPolicy origins;
  tcp::acceptor acceptor;
  std::vector<RouteHandler> routes;
  std::vector<AsyncRouteHandler> async_routes;
  std::string upgrade_target;
  UpgradeHandler upgrade;
  std::unique_ptr<IoLanes> lanes;  // when the connections have threads of their own
  TokenCheck token_check;
  BodyLimit body_limit;
  std::shared_ptr<BodyBudget> budget = std::make_shared<BodyBudget>(config.body_budget);
  std::shared_ptr<ConnectionSlots> slots;  // set by start()
  // Reads the web export's files, when there is one: even cached, reading one takes a lane
  // away from its other connections for milliseconds (docs/backend-threads.md). After `config`,
  // which its jobs read: joined before it goes.
  std::unique_ptr<WorkerPool> static_files;
  // The refusals of a connection over a cap, written whole.
  const std::string server_full_answer = busy_answer(ConnectionSlots::Refusal::kServerFull);
  const std::string address_full_answer = busy_answer(ConnectionSlots::Refusal::kAddressFull);

  // Refuses requests from origins that are not allowed; answers preflights.
  std::optional<http::Response> check_origin(const http::Request& request) const {
    const auto origin = request[http::field::origin];
    if (origin.empty()) return std::nullopt;
    if (!origins.allows(origin, request[http::field::host])) {
      auto response = http::make_json_response(
          request, http::status::forbidden,
          R"({"error":{"code":"permission-denied","message":"Origine non autorisée.","details":{}}})");
      return response;
    }
    if (request.method() == http::verb::options) {
      http::Response response =
          http::make_response(request, http::status::no_content, "", "text/plain");
      response.set(http::field::access_control_allow_methods, "GET, POST, OPTIONS");
      response.set(http::field::access_control_allow_headers,
                   "Authorization, Content-Type, X-Cache-Control");
      response.set(http::field::access_control_max_age, "600");
      add_cors_headers(request, response);
      return response;
    }
    return std::nullopt;
  }

  static void add_cors_headers(const http::Request& request, http::Response& response) {
    const auto origin = request[http::field::origin];
    if (origin.empty()) return;
    response.set(http::field::access_control_allow_origin, origin);
    response.set(http::field::vary, "Origin");
  }

  asio::awaitable<http::Response> answer_checked(const http::Request& request) {
    if (auto refused = check_origin(request)) co_return std::move(*refused);
    std::optional<http::Response> answered;
    try {
      answered = co_await answer(request);
    } catch (const WorkerPool::Full&) {
      // The blocking work behind this request would wait too long: the client retries later.
      answered = http::make_json_response(
          request, http::status::service_unavailable,
          R"({"error":{"code":"unavailable","message":"Serveur occupé, réessayez dans un instant.","details":{}}})");
      answered->set(http::field::retry_after, "1");
    } catch (const std::exception& e) {
      // A fault in one handler answers this request only; the connection goes on.
      spdlog::error("request {} failed: {}", std::string(request.target()), e.what());
      answered = http::make_json_response(
          request, http::status::internal_server_error,
          R"({"error":{"code":"internal","message":"Erreur interne du serveur.","details":{}}})");
    }
    http::Response response = std::move(*answered);
    add_cors_headers(request, response);
    co_return response;
  }

  asio::awaitable<http::Response> answer(const http::Request& request) {
    for (const auto& route : routes) {
      if (auto response = route(request)) co_return std::move(*response);
    }
    for (const auto& route : async_routes) {
      if (auto response = co_await route(request)) co_return std::move(*response);
    }
    if (static_files &&
        (request.method() == http::verb::get || request.method() == http::verb::head)) {
      // `request` outlives the job: this coroutine waits for it.
      auto response = co_await static_files->run<std::optional<http::Response>>(
          [this, &request] { return static_file_answer(request); });
      if (response) co_return std::move(*response);
    }
    co_return http::make_response(
        request, http::status::not_found,
        R"({"error":{"code":"not-found","message":"Adresse inconnue.","details":{}}})",
        "application/json");
  }

  // The web export's file for a GET or HEAD request, read from disk (on the static file pool).
  std::optional<http::Response> static_file_answer(const http::Request& request) const {
    auto file = resolve_static_file(*config.web_root, request.target());
    if (!file) return std::nullopt;
    auto body = read_file(file->path);
    if (!body) return std::nullopt;
    auto status = file->is_not_found_page ? http::status::not_found : http::status::ok;
    auto response =
        http::make_response(request, status, std::move(*body), content_type_for(file->path));
    if (request.method() == http::verb::head) response.body().clear();
    return response;
  }

  // Answers a request that is refused before its body is read, then the connection is closed.
  asio::awaitable<void> write_refusal(beast::tcp_stream& stream, const http::Request& header,
                                      http::status status, std::string_view code,
                                      std::string_view message, Clock::time_point started) const {
    auto response =
        http::make_json_response(header, status,
                                 R"({"error":{"code":")" + std::string(code) + R"(","message":")" +
                                     std::string(message) + R"(","details":{}}})");
    if (status == http::status::service_unavailable) response.set(http::field::retry_after, "1");
    if (origins.allows(header[http::field::origin], header[http::field::host])) {
      add_cors_headers(header, response);
    }
    response.keep_alive(false);
    record_answer(header, status, started);
    co_await http::async_write(stream, response, asio::use_awaitable);
  }

  std::string client_address(const http::Request& request, const std::string& peer) const {
    if (config.trusted_proxies.empty()) return peer;
    std::string forwarded;
    for (auto [it, end] = request.equal_range("X-Forwarded-For"); it != end; ++it) {
      if (!forwarded.empty()) forwarded += ',';
      forwarded += it->value();
    }
    return config.trusted_proxies.client_address(peer, forwarded);
  }

  // What a request may send, decided from its head: the body limit and the room it holds in the
  // body budget, or the refusal that answers it before its body is read.
  struct Admission {
    std::size_t body_limit = 0;
    BodyBudget::Reservation reservation;
    http::status refusal = http::status::ok;
    std::string_view code;
    std::string_view message;
  };

  Admission admit(const http::request_parser<http::string_body>& parser) const {
    Admission admission;
    admission.body_limit = config.max_body_bytes;
    const auto length = parser.content_length();
    const bool chunked = parser.chunked();
    if (!chunked && (!length || *length <= budget->limits().small_body_bytes)) return admission;
    const auto authorization = parser.get()[http::field::authorization];
    const bool anonymous = token_check && (authorization.empty() || !token_check(authorization));
    std::size_t signed_in_limit = config.max_body_bytes;
    if (body_limit) {
      if (const auto own = body_limit(parser.get())) signed_in_limit = *own;
    }
    const std::size_t limit = anonymous ? config.max_anonymous_body_bytes : signed_in_limit;
    const bool too_large = length && *length > limit;
    if (anonymous && !authorization.empty() && (chunked || *length > limit)) {
      // A large body with a token that no longer verifies: the client refreshes it and retries.
      admission.refusal = http::status::unauthorized;
      admission.code = "unauthenticated";
      admission.message = "Session expirée ou invalide.";
    } else if (too_large) {
      admission.refusal = http::status::payload_too_large;
      admission.code = "invalid-argument";
      admission.message = anonymous ? "Requête trop volumineuse sans connexion (1 Mio au plus)."
                                    : "Requête trop volumineuse.";
    } else if (!BodyBudget::reserve(budget, chunked ? limit : static_cast<std::size_t>(*length),
                                    anonymous, admission.reservation)) {
      admission.refusal = http::status::service_unavailable;
      admission.code = "unavailable";
      admission.message =
          "Serveur occupé : trop de données en cours de réception, réessayez dans un instant.";
    }
    admission.body_limit = limit;
    return admission;
  }

  static std::string peer_address(beast::tcp_stream& stream) {
    boost::system::error_code error;
    const auto endpoint = stream.socket().remote_endpoint(error);
    return error ? std::string() : endpoint.address().to_string();
  }

  asio::awaitable<void> serve_connection(tcp::socket socket, ConnectionSlot slot) {
    beast::tcp_stream stream(std::move(socket));
    beast::flat_buffer buffer;
    const std::string peer = peer_address(stream);
    try {
      for (;;) {
        stream.expires_after(kIdleTimeout);
        http::request_parser<http::string_body> parser;
        // The body's limit depends on the head (the caller, the target): admit() sets it before
        // any of the body is read.
        parser.body_limit(std::numeric_limits<std::uint64_t>::max());
        boost::system::error_code read_error;
        co_await http::async_read_header(stream, buffer, parser,
                                         asio::redirect_error(asio::use_awaitable, read_error));
        const auto started = Clock::now();
        if (read_error == http::error::body_limit) {
          co_await write_refusal(stream, parser.get(), http::status::payload_too_large,
                                 "invalid-argument", "Requête trop volumineuse.", started);
          break;
        }
        if (read_error) throw boost::system::system_error(read_error);
        // Behind a trusted proxy, each request names its client: the connection counts for it.
        if (!config.trusted_proxies.empty()) {
          const std::string client = address_key(client_address(parser.get(), peer));
          const auto verdict = slots->attribute(slot, client);
          if (verdict.refusal != ConnectionSlots::Refusal::kNone) {
            if (verdict.first_for_address) log_address_full(client);
            co_await write_refusal(stream, parser.get(), http::status::service_unavailable,
                                   "unavailable", busy_message(verdict.refusal), started);
            break;
          }
        }
        // Held until the answer is written: the body stays in memory until then.
        Admission admission = admit(parser);
        if (admission.refusal != http::status::ok) {
          co_await write_refusal(stream, parser.get(), admission.refusal, admission.code,
                                 admission.message, started);
          break;
        }
        parser.body_limit(admission.body_limit);
        co_await http::async_read(stream, buffer, parser,
                                  asio::redirect_error(asio::use_awaitable, read_error));
        if (read_error == http::error::body_limit) {
          co_await write_refusal(stream, parser.get(), http::status::payload_too_large,
                                 "invalid-argument", "Requête trop volumineuse.", started);
          break;
        }
        if (read_error) throw boost::system::system_error(read_error);
        http::Request request = parser.release();
        // Handlers learn the peer from this header only; whatever a client sent under the same
        // name is replaced.
        request.set(http::kPeerAddressHeader, client_address(request, peer));
        if (upgrade && beast::websocket::is_upgrade(request) &&
            request.target() == upgrade_target) {
          if (auto refused = check_origin(request)) {
            refused->keep_alive(false);
            co_await http::async_write(stream, *refused, asio::use_awaitable);
            break;
          }
          stream.expires_never();
          upgrade(stream.release_socket(), std::move(request), std::move(slot));
          co_return;
        }
        http::Response response = co_await answer_checked(request);
        const bool keep_alive = response.keep_alive();
        // Counted before it is written: a client that has its answer finds it in the metrics.
        record_answer(request, response.result(), started);
        co_await http::async_write(stream, response, asio::use_awaitable);
        if (!keep_alive) break;
      }
    } catch (const boost::system::system_error& error) {
      if (error.code() != http::error::end_of_stream && error.code() != beast::error::timeout &&
          error.code() != asio::error::connection_reset && error.code() != asio::error::eof) {
        spdlog::debug("connection closed: {}", error.code().message());
      }
    }
    boost::system::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  }

  // Over a connection cap: a short answer written if the socket takes it at once, then closed.
  void refuse_connection(tcp::socket& socket, ConnectionSlots::Refusal refusal) const {
    const std::string& answer = refusal == ConnectionSlots::Refusal::kAddressFull
                                    ? address_full_answer
                                    : server_full_answer;
    boost::system::error_code ignored;
    socket.non_blocking(true, ignored);
    socket.write_some(asio::buffer(answer), ignored);
    socket.shutdown(tcp::socket::shutdown_send, ignored);
    // A request already received would turn the close into a reset that can overtake the answer.
    std::array<char, 4096> discarded{};
    for (int i = 0; i < 16 && !ignored; ++i) socket.read_some(asio::buffer(discarded), ignored);
    socket.close(ignored);
  }

  void log_address_full(const std::string& key) const {
    spdlog::warn(
        "connections from {} at their limit ({} at once, {} once the server is nearly full): "
        "refusing more",
        key, slots->max_per_address(), ConnectionSlots::kLightAddress);
  }

  // Errors that mean the process or the system is out of descriptors or memory: accepting again
  // at once would fail the same way, in a loop.
  static bool is_exhaustion(const boost::system::error_code& error) {
    return error == asio::error::no_descriptors || error == asio::error::no_buffer_space ||
           error == asio::error::no_memory || error.value() == ENFILE;
  }

  asio::awaitable<void> accept_loop() {
    auto self = shared_from_this();
    asio::steady_timer pause(io);
    auto backoff = kFirstBackoff;
    bool paused = false;  // accepting failed for want of descriptors
    bool pause_logged = false;
    std::size_t unlogged_pauses = 0;
    auto quiet_until = std::chrono::steady_clock::now();
    bool refusing = false;  // the connection cap is reached
    while (acceptor.is_open()) {
      boost::system::error_code error;
      auto socket =
          co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, error));
      if (error) {
        if (error == asio::error::operation_aborted) break;
        if (!is_exhaustion(error)) {
          spdlog::debug("accept failed: {}", error.message());
          continue;
        }
        // The pending connection stays queued: wait for descriptors to be freed, a little
        // longer each time. Said once per pause, and at most once per kPauseLogInterval when
        // pauses follow each other closely (a descriptor freed, taken at once, and so on).
        if (!paused) {
          paused = true;
          pause_logged = std::chrono::steady_clock::now() >= quiet_until;
          if (pause_logged) {
            spdlog::warn("cannot accept connections ({}; {} open): pausing until some close{}",
                         error.message(), slots->open(),
                         unlogged_pauses == 0 ? std::string()
                                              : " (" + std::to_string(unlogged_pauses) +
                                                    " short pauses since the last message)");
            quiet_until = std::chrono::steady_clock::now() + kPauseLogInterval;
            unlogged_pauses = 0;
          } else {
            ++unlogged_pauses;
          }
        }
        pause.expires_after(backoff);
        co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, error));
        backoff = std::min(backoff * 2, kMaxBackoff);
        continue;
      }
      if (paused) {
        if (pause_logged) spdlog::info("accepting connections again ({} open)", slots->open());
        paused = false;
        backoff = kFirstBackoff;
      }
      const auto peer = socket.remote_endpoint(error);
      if (error) continue;  // already gone
      // A trusted proxy's connection is counted under its client once its request names it.
      const std::string key =
          config.trusted_proxies.contains(peer.address()) ? "" : address_key(peer.address());
      auto [slot, verdict] = slots->take(key);
      if (!slot) {
        if (verdict.refusal == ConnectionSlots::Refusal::kServerFull && !refusing) {
          spdlog::warn("{} connections open, the most allowed: refusing new ones", slots->max());
          refusing = true;
        }
        if (verdict.first_for_address) log_address_full(key);
        refuse_connection(socket, verdict.refusal);
        continue;
      }
      if (refusing && slots->open() < slots->max() - slots->max() / 10) {
        spdlog::info("connections below the cap again ({} open)", slots->open());
        refusing = false;
      }
      // Answers and live snapshots are whole messages: waiting to coalesce them (Nagle) only adds
      // a delayed-ACK round trip to each.
      socket.set_option(tcp::no_delay(true), error);
      asio::io_context* home = &io;
      if (lanes) {
        const std::size_t lane = lanes->next();
        auto moved = lanes->adopt(lane, std::move(socket));
        if (!moved) continue;
        socket = std::move(*moved);
        home = &lanes->io(lane);
      }
      asio::co_spawn(*home, serve_connection(std::move(socket), std::move(*slot)),
                     [](const std::exception_ptr& failure) {
                       if (!failure) return;
                       try {
                         std::rethrow_exception(failure);
                       } catch (const std::exception& e) {
                         spdlog::error("connection handler failed: {}", e.what());
                       }
                     });
    }
  }
};

HttpServer::HttpServer(asio::io_context& io, ServerConfig config)
    : state_(std::make_shared<State>(io, std::move(config))) {}

HttpServer::~HttpServer() { stop(); }

void HttpServer::add_route(RouteHandler handler) { state_->routes.push_back(std::move(handler)); }

void HttpServer::add_async_route(AsyncRouteHandler handler) {
  state_->async_routes.push_back(std::move(handler));
}

void HttpServer::set_token_check(TokenCheck check) { state_->token_check = std::move(check); }

void HttpServer::set_body_limit(BodyLimit limit) { state_->body_limit = std::move(limit); }

void HttpServer::set_upgrade_handler(std::string target, UpgradeHandler handler) {
  state_->upgrade_target = std::move(target);
  state_->upgrade = std::move(handler);
}

void HttpServer::start() {
  const tcp::endpoint endpoint{asio::ip::make_address(state_->config.address), state_->config.port};
  auto& acceptor = state_->acceptor;
  acceptor.open(endpoint.protocol());
  acceptor.set_option(asio::socket_base::reuse_address(true));
  acceptor.bind(endpoint);
  acceptor.listen(asio::socket_base::max_listen_connections);
  state_->slots = std::make_shared<ConnectionSlots>(connection_cap(state_->config.max_connections),
                                                    state_->config.max_connections_per_address);
  if (state_->config.connection_threads > 0) {
    state_->lanes = std::make_unique<IoLanes>(state_->config.connection_threads);
  }
  if (state_->config.web_root) state_->static_files = std::make_unique<WorkerPool>(2);
  asio::co_spawn(state_->io, state_->accept_loop(), asio::detached);
}

void HttpServer::stop() {
  boost::system::error_code ignored;
  state_->acceptor.close(ignored);
  if (state_->lanes) state_->lanes->stop();
}

std::size_t HttpServer::max_connections() const {
  return state_->slots ? state_->slots->max() : state_->config.max_connections;
}

std::uint16_t HttpServer::port() const {
  boost::system::error_code error;
  auto endpoint = state_->acceptor.local_endpoint(error);
  return error ? 0 : endpoint.port();
}

}  // namespace quorvel::net
