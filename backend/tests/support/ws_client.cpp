/*
 * Drives a Beast WebSocket stream from blocking test code. Connecting, the handshake and sending
 * are synchronous, while receive() starts an asynchronous read and runs the io_context for a
 * limited time, which is what gives it a timeout. receive_until() repeats receive() with the time
 * that is left. A read that times out is cancelled and ends the use of the connection.
 */
#include "support/ws_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace quorvel::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

struct WsClient::State {
  // Declared first because the stream is built on it and must be destroyed before it.
  asio::io_context io;
  websocket::stream<asio::ip::tcp::socket> ws{io};
  beast::flat_buffer buffer;
};

WsClient::WsClient(std::uint16_t port, const std::string& origin)
    : state_(std::make_unique<State>()) {
  asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  state_->ws.next_layer().connect(endpoint);
  if (!origin.empty()) {
    state_->ws.set_option(
        websocket::stream_base::decorator([origin](websocket::request_type& request) {
          request.set(beast::http::field::origin, origin);
        }));
  }
  state_->ws.handshake("127.0.0.1:" + std::to_string(port), "/v1/listen");
}

WsClient::~WsClient() {
  boost::system::error_code ignored;
  state_->ws.next_layer().close(ignored);
}

void WsClient::send(const nlohmann::json& message) {
  state_->ws.write(asio::buffer(message.dump()));
}

void WsClient::send_text(const std::string& text) { state_->ws.write(asio::buffer(text)); }

std::optional<nlohmann::json> WsClient::receive(std::chrono::milliseconds timeout) {
  bool done = false;
  boost::system::error_code error;
  // Reads append to the buffer, so the previous message has to go first.
  state_->buffer.clear();
  state_->ws.async_read(state_->buffer, [&](boost::system::error_code e, std::size_t) {
    done = true;
    error = e;
  });
  // A context that ran out of work stays stopped, and would return at once without this.
  state_->io.restart();
  state_->io.run_for(timeout);
  if (!done) {
    // Abandon the read: the connection cannot be used afterwards.
    boost::system::error_code ignored;
    state_->ws.next_layer().cancel(ignored);
    // The cancelled handler still refers to done and error, so it must run before they go out of
    // scope.
    state_->io.restart();
    state_->io.run();
    return std::nullopt;
  }
  if (error) return std::nullopt;
  return nlohmann::json::parse(beast::buffers_to_string(state_->buffer.data()));
}

std::optional<nlohmann::json> WsClient::receive_until(
    const std::function<bool(const nlohmann::json&)>& wanted, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    auto message = receive(left);
    if (!message) return std::nullopt;
    if (wanted(*message)) return message;
  }
  return std::nullopt;
}

}  // namespace quorvel::testing
