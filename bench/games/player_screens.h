// The players' screens of one live quiz: one WebSocket per player, signed in as that player,
// listening as the play screen does to the game document and to the player's own responses.
// One thread reads every socket (frame_reader.h) and only stamps and queues the messages; a
// second one reads them as the screen would and notes, per player and question, when the
// question's start, the game's reveal and the player's scored response arrived.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Times in microseconds since the epoch on this machine's clock, which is the server's.
struct QuestionSeen {
  std::int64_t started_at_us = 0;  // the game's questionStartedAt
  std::int64_t ends_at_us = 0;     // the game's questionEndsAt
  // Per player; 0 when it never arrived.
  std::vector<std::int64_t> start;   // the game document with this question playing
  std::vector<std::int64_t> reveal;  // the game document with this question's answer revealed
  std::vector<std::int64_t> scored;  // the player's response with its points
};

class PlayerScreens {
 public:
  // What a player does when a question opens: the question's index and its choices.
  using OnQuestion =
      std::function<void(int player, int question, const std::vector<std::string>& choices)>;

  // Connects, signs in and listens, one player after the other, and waits for every first
  // snapshot; the game must not change meanwhile.
  PlayerScreens(std::uint16_t port, const std::vector<std::string>& tokens,
                const std::string& game_path, int questions, OnQuestion on_question);
  ~PlayerScreens();
  PlayerScreens(const PlayerScreens&) = delete;
  PlayerScreens& operator=(const PlayerScreens&) = delete;

  // How many players have both the reveal of `question` and their scored response.
  int revealed_to(int question);
  // Stops reading; the figures below are final once it returns.
  void stop();

  [[nodiscard]] const std::vector<QuestionSeen>& questions() const { return seen_; }
  [[nodiscard]] std::size_t game_snapshot_bytes() const { return game_snapshot_bytes_; }
  // Messages a screen would show as a failure (an error, or a resubscribe after an overflow).
  [[nodiscard]] const std::vector<std::string>& failures() const { return failures_; }

 private:
  struct Message {
    int player;
    std::int64_t received_us;
    std::string payload;
  };
  void interpret_messages();
  void interpret(const Message& message);
  void on_game(int player, const nlohmann::json& game, std::int64_t received_us);
  void on_responses(int player, const nlohmann::json& responses, std::int64_t received_us);
  void note_revealed(int player, int question);

  boost::asio::io_context io_;
  std::vector<std::unique_ptr<boost::beast::websocket::stream<boost::asio::ip::tcp::socket>>>
      sockets_;
  int questions_;
  OnQuestion on_question_;

  std::atomic<bool> stopping_ = false;
  std::mutex queue_mutex_;
  std::condition_variable queued_;
  std::vector<Message> queue_;

  std::mutex seen_mutex_;
  std::vector<QuestionSeen> seen_;
  std::vector<int> revealed_count_;
  std::size_t game_snapshot_bytes_ = 0;
  std::vector<std::string> failures_;

  std::thread reader_;
  std::thread interpreter_;
};
