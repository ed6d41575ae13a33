// libFuzzer target for what a live-query client sends: WebSocket frames after the upgrade
// (masking, fragments, control frames, sizes) read by the same stream type and limits as the
// server's sessions, then each message read as a client message.
#include "net/listen_message.h"

#include <boost/beast/_experimental/test/stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

constexpr std::string_view kUpgrade =
    "GET /v1/listen HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

void check(const quorvel::net::ClientMessage& message) {
  using Kind = quorvel::net::ClientMessage::Kind;
  // A message is either understood or refused with a reason, never both or neither.
  switch (message.kind) {
    case Kind::kInvalid:
      if (message.error.ok()) __builtin_trap();
      break;
    case Kind::kListen:
      if (message.target_id <= 0 || message.error.ok() != message.target.has_value()) {
        __builtin_trap();
      }
      break;
    default:
      if (!message.error.ok()) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  boost::asio::io_context io;
  beast::test::stream server(io);
  beast::test::stream client(io);
  server.connect(client);
  client.write_some(boost::asio::buffer(kUpgrade));
  if (size > 0) client.write_some(boost::asio::buffer(data, size));
  client.close();  // the server reads what was sent, then the end of the connection

  websocket::stream<beast::test::stream&> ws(server);
  ws.read_message_max(std::size_t{64} << 10);  // a session's limit before it signs in
  boost::system::error_code error;
  ws.accept(error);
  if (error) __builtin_trap();  // the upgrade above is valid
  beast::flat_buffer buffer;
  for (int messages = 0; messages < 64; ++messages) {
    ws.read(buffer, error);
    if (error) break;
    const auto bytes = buffer.data();
    check(quorvel::net::read_client_message(
        std::string_view(static_cast<const char*>(bytes.data()), bytes.size())));
    buffer.consume(buffer.size());
  }
  return 0;
}
