// A blocking JSON client over one keep-alive connection to 127.0.0.1, as the web client holds
// one: what the benchmarks measure a request with.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

struct JsonAnswer {
  int status = 0;
  nlohmann::json body;    // discarded when the answer is not JSON
  std::size_t bytes = 0;  // the size of the body as it came
};

struct RawAnswer {
  int status = 0;
  std::string body;
};

class BlockingClient {
 public:
  explicit BlockingClient(std::uint16_t port);

  // POSTs `body` to `target`, with the ID token when given, and reads the whole answer.
  JsonAnswer post(const std::string& target, const nlohmann::json& body,
                  const std::string& token = {});
  // The same, with the body left as it came: timing the answer without parsing it.
  RawAnswer post_raw(const std::string& target, const nlohmann::json& body,
                     const std::string& token = {});

 private:
  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket socket_;
  boost::beast::flat_buffer buffer_;
};
