/*
 * Sends one blocking POST at a time over a connection opened in the constructor; `post` adds JSON
 * parsing on top of `post_raw`, which does all the network work.
 */
#include "blocking_client.h"

#include <boost/asio/connect.hpp>
#include <boost/beast/http.hpp>

namespace asio = boost::asio;
namespace http = boost::beast::http;

BlockingClient::BlockingClient(std::uint16_t port) : socket_(io_) {
  asio::ip::tcp::resolver resolver(io_);
  asio::connect(socket_, resolver.resolve("127.0.0.1", std::to_string(port)));
}

RawAnswer BlockingClient::post_raw(const std::string& target, const nlohmann::json& body,
                                   const std::string& token) {
  http::request<http::string_body> request{http::verb::post, target, 11};
  request.set(http::field::host, "127.0.0.1");
  request.set(http::field::content_type, "application/json");
  if (!token.empty()) request.set(http::field::authorization, "Bearer " + token);
  request.body() = body.dump();
  request.prepare_payload();
  http::write(socket_, request);
  http::response<http::string_body> response;
  // `buffer_` is a member because bytes read past this answer must be there for the next call.
  http::read(socket_, buffer_, response);
  return {static_cast<int>(response.result_int()), std::move(response.body())};
}

JsonAnswer BlockingClient::post(const std::string& target, const nlohmann::json& body,
                                const std::string& token) {
  auto raw = post_raw(target, body, token);
  const auto bytes = raw.body.size();
  // The final `false` turns parse exceptions off, so a body that is not JSON gives a discarded
  // value while the status and size stay usable.
  return {raw.status, nlohmann::json::parse(raw.body, nullptr, false), bytes};
}
