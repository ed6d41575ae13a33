// The players' answers: each player writes responses/{question}_{uid} as the play screen's
// submitAnswerDirect does, over its own keep-alive connection, at the time the player chose.
// One thread drives every connection (Boost.Asio coroutines), whatever the number of players.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct AnswerAck {
  bool sent = false;
  int status = 0;         // the HTTP status; 0 when the connection failed
  double latency_ms = 0;  // from the request's first byte to the whole answer
  std::string refusal;    // the error's message when refused
};

class AnswerSender {
 public:
  // Opens one connection per player.
  AnswerSender(std::uint16_t port, std::vector<std::string> tokens, std::string game_path,
               int questions);
  ~AnswerSender();
  AnswerSender(const AnswerSender&) = delete;
  AnswerSender& operator=(const AnswerSender&) = delete;

  // Sends the player's answer to the question at `due`; may be called from any thread.
  void answer(int player, int question, int choice, const std::string& text,
              std::chrono::steady_clock::time_point due);
  // Waits (at most `patience`) for the answers in flight, then stops the thread; the
  // acknowledgements are final once it returns.
  void stop(std::chrono::seconds patience);

  // Indexed by question × players + player.
  [[nodiscard]] const std::vector<AnswerAck>& acks() const { return acks_; }
  // Connections the server had closed and that were opened again.
  [[nodiscard]] int reconnections() const { return reconnections_; }

 private:
  struct Connection {
    explicit Connection(boost::asio::io_context& io) : socket(io) {}
    boost::asio::ip::tcp::socket socket;
    boost::beast::flat_buffer buffer;
  };
  boost::asio::awaitable<void> send(int player, int question, std::string body,
                                    std::chrono::steady_clock::time_point due);

  boost::asio::io_context io_;
  boost::asio::ip::tcp::endpoint server_;
  std::vector<std::string> tokens_;
  std::string game_path_;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::vector<AnswerAck> acks_;
  int reconnections_ = 0;
  std::atomic<int> in_flight_ = 0;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
  std::thread thread_;
};
