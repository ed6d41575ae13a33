#include "net/http_server.h"

#include "net/static_files.h"

#include <spdlog/spdlog.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>

#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

namespace quorvel::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kIdleTimeout = std::chrono::seconds(60);

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return std::move(buffer).str();
}

}  // namespace

Response make_response(const Request& request, http::status status, std::string body,
                       std::string_view content_type) {
  Response response{status, request.version()};
  response.set(http::field::server, "quorvel");
  response.set(http::field::content_type, content_type);
  response.keep_alive(request.keep_alive());
  response.body() = std::move(body);
  response.prepare_payload();
  return response;
}

struct HttpServer::State : std::enable_shared_from_this<HttpServer::State> {
  State(asio::io_context& io, ServerConfig config)
      : io(io), config(std::move(config)), acceptor(io) {}

  asio::io_context& io;
  ServerConfig config;
  tcp::acceptor acceptor;
  std::vector<RouteHandler> routes;

  Response answer(const Request& request) {
    for (const auto& route : routes) {
      if (auto response = route(request)) return std::move(*response);
    }
    if (config.web_root &&
        (request.method() == http::verb::get || request.method() == http::verb::head)) {
      if (auto file = resolve_static_file(*config.web_root, request.target())) {
        if (auto body = read_file(file->path)) {
          auto status = file->is_not_found_page ? http::status::not_found : http::status::ok;
          auto response =
              make_response(request, status, std::move(*body), content_type_for(file->path));
          if (request.method() == http::verb::head) response.body().clear();
          return response;
        }
      }
    }
    return make_response(request, http::status::not_found,
                         R"({"error":{"code":"not-found","message":"Adresse inconnue."}})",
                         "application/json");
  }

  // Answers a request whose body exceeds the limit, then the connection is closed.
  static asio::awaitable<void> write_too_large(beast::tcp_stream& stream, const Request& header) {
    auto response = make_response(
        header, http::status::payload_too_large,
        R"({"error":{"code":"invalid-argument","message":"Requête trop volumineuse."}})",
        "application/json");
    response.keep_alive(false);
    co_await http::async_write(stream, response, asio::use_awaitable);
  }

  asio::awaitable<void> serve_connection(tcp::socket socket) {
    beast::tcp_stream stream(std::move(socket));
    beast::flat_buffer buffer;
    try {
      for (;;) {
        stream.expires_after(kIdleTimeout);
        http::request_parser<http::string_body> parser;
        parser.body_limit(config.max_body_bytes);
        boost::system::error_code read_error;
        co_await http::async_read(stream, buffer, parser,
                                  asio::redirect_error(asio::use_awaitable, read_error));
        if (read_error == http::error::body_limit) {
          co_await write_too_large(stream, parser.get());
          break;
        }
        if (read_error) throw boost::system::system_error(read_error);
        Request request = parser.release();
        Response response = answer(request);
        const bool keep_alive = response.keep_alive();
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

  asio::awaitable<void> accept_loop() {
    auto self = shared_from_this();
    while (acceptor.is_open()) {
      boost::system::error_code error;
      auto socket =
          co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, error));
      if (error) {
        if (error == asio::error::operation_aborted) break;
        spdlog::warn("accept failed: {}", error.message());
        continue;
      }
      asio::co_spawn(io, serve_connection(std::move(socket)),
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

void HttpServer::start() {
  const tcp::endpoint endpoint{asio::ip::make_address(state_->config.address), state_->config.port};
  auto& acceptor = state_->acceptor;
  acceptor.open(endpoint.protocol());
  acceptor.set_option(asio::socket_base::reuse_address(true));
  acceptor.bind(endpoint);
  acceptor.listen(asio::socket_base::max_listen_connections);
  asio::co_spawn(state_->io, state_->accept_loop(), asio::detached);
}

void HttpServer::stop() {
  boost::system::error_code ignored;
  state_->acceptor.close(ignored);
}

std::uint16_t HttpServer::port() const {
  boost::system::error_code error;
  auto endpoint = state_->acceptor.local_endpoint(error);
  return error ? 0 : endpoint.port();
}

}  // namespace quorvel::net
