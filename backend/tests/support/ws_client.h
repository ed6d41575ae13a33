// A small blocking WebSocket client for integration tests of the listen protocol.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quorvel::testing {

class WsClient {
 public:
  // Connects to ws://127.0.0.1:port/v1/listen; throws on failure.
  explicit WsClient(std::uint16_t port, const std::string& origin = {});
  ~WsClient();
  WsClient(const WsClient&) = delete;
  WsClient& operator=(const WsClient&) = delete;

  void send(const nlohmann::json& message);
  // Sends text as it is (hostile messages that no JSON value could produce).
  void send_text(const std::string& text);
  // The next message, or nothing after `timeout`.
  std::optional<nlohmann::json> receive(
      std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Skips messages until one satisfies `wanted`; nothing after `timeout`.
  std::optional<nlohmann::json> receive_until(
      const std::function<bool(const nlohmann::json&)>& wanted,
      std::chrono::milliseconds timeout = std::chrono::seconds(5));

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvel::testing
