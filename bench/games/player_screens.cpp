/*
 * Plays the part of the players' screens and notes when each question, revealed answer and scored
 * response reaches them. The constructor opens one WebSocket per player, signs it in and
 * subscribes it to the game document and to the player's own responses. From then on one thread
 * reads the sockets and queues stamped payloads, while a second parses them and updates the
 * arrival times. The queue and the results have separate mutexes, so parsing does not hold up
 * reading.
 */
#include "player_screens.h"

#include "frame_reader.h"
#include "quiz_organisation.h"

#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <stdexcept>
#include <string_view>

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using nlohmann::json;
using tcp = asio::ip::tcp;

namespace {

// Each socket carries two subscriptions; the id given here comes back in every snapshot and tells
// them apart.
constexpr int kGameTarget = 1;
constexpr int kResponsesTarget = 2;
constexpr std::size_t kFailuresKept = 20;

// System time rather than steady time, because arrivals are compared with timestamps the server
// writes.
std::int64_t now_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Microseconds of a wire timestamp ({"$timestamp": {"seconds", "nanoseconds"}}), 0 otherwise.
std::int64_t micros_of(const json& value) {
  if (!value.is_object() || !value.contains("$timestamp")) return 0;
  const auto& time = value["$timestamp"];
  // 5 s and 250,000,000 ns give 5,250,000 µs.
  return (time.value("seconds", std::int64_t{0}) * 1'000'000) +
         (time.value("nanoseconds", std::int64_t{0}) / 1000);
}

// The player's answered questions, in index order, as the play screen lists them.
json responses_query(const std::string& game_path, const std::string& uid) {
  return {{"collection", game_path + "/responses"},
          {"where", {{{"field", {"uid"}}, {"op", "=="}, {"value", uid}}}},
          {"orderBy", {{{"field", {"questionIndex"}}, {"direction", "asc"}}}}};
}

}  // namespace

PlayerScreens::PlayerScreens(std::uint16_t port, const std::vector<std::string>& tokens,
                             const std::string& game_path, int questions, OnQuestion on_question)
    : questions_(questions),
      on_question_(std::move(on_question)),
      seen_(static_cast<std::size_t>(questions)),
      revealed_count_(static_cast<std::size_t>(questions)) {
  const auto players = tokens.size();
  // Zero means not yet arrived. The lists get their full size before the threads start, so a
  // player's index is valid from the first message on.
  for (auto& question : seen_) {
    question.start.assign(players, 0);
    question.reveal.assign(players, 0);
    question.scored.assign(players, 0);
  }
  sockets_.reserve(players);
  for (std::size_t i = 0; i < players; ++i) {
    auto ws = std::make_unique<websocket::stream<tcp::socket>>(io_);
    ws->next_layer().connect({asio::ip::make_address("127.0.0.1"), port});
    ws->read_message_max(std::size_t{16} * 1024 * 1024);
    ws->handshake("127.0.0.1", "/v1/listen");
    ws->write(asio::buffer(json{{"type", "auth"}, {"token", tokens[i]}}.dump()));
    ws->write(asio::buffer(
        json{{"type", "listen"}, {"targetId", kGameTarget}, {"document", game_path}}.dump()));
    ws->write(
        asio::buffer(json{{"type", "listen"},
                          {"targetId", kResponsesTarget},
                          {"query", responses_query(game_path, player_uid(static_cast<int>(i)))}}
                         .dump()));
    sockets_.push_back(std::move(ws));
  }
  // The sign-in's answer and both first snapshots, read before the sockets are handed to the
  // reader: nothing else comes while the game waits in its lobby.
  for (auto& ws : sockets_) {
    boost::beast::flat_buffer buffer;
    // Three messages are expected: one for the sign-in and one for each subscription. An error
    // among them throws at once, before any thread exists.
    for (int k = 0; k < 3; ++k) {
      ws->read(buffer);
      const auto answer = json::parse(boost::beast::buffers_to_string(buffer.data()));
      if (answer.value("type", "") == "error")
        throw std::runtime_error("listen refused: " + answer.dump());
      // Without this the next read would append to the old message and the parse would fail.
      buffer.consume(buffer.size());
    }
  }
  std::vector<int> fds;
  fds.reserve(players);
  // The reader works on the raw descriptors, in player order, so a descriptor's position
  // identifies its player.
  for (auto& ws : sockets_) fds.push_back(ws->next_layer().native_handle());
  reader_ = std::thread([this, fds] {
    read_messages(fds, stopping_, [this](std::size_t player, std::string_view payload) {
      // Stamped before the lock is taken, so waiting for the queue does not count as delivery
      // time.
      const auto received = now_us();
      {
        const std::lock_guard lock(queue_mutex_);
        queue_.push_back({static_cast<int>(player), received, std::string(payload)});
      }
      queued_.notify_one();
    });
  });
  interpreter_ = std::thread([this] { interpret_messages(); });
}

PlayerScreens::~PlayerScreens() { stop(); }

void PlayerScreens::stop() {
  // Only the first call does the shutdown; the destructor's call after an explicit stop returns
  // here.
  if (stopping_.exchange(true)) return;
  queued_.notify_one();
  reader_.join();
  interpreter_.join();
  // Closed only after the reader has been joined, since it uses these sockets' descriptors.
  for (auto& ws : sockets_) {
    boost::system::error_code ignored;
    ws->next_layer().close(ignored);
  }
}

int PlayerScreens::revealed_to(int question) {
  const std::lock_guard lock(seen_mutex_);
  return revealed_count_.at(static_cast<std::size_t>(question));
}

void PlayerScreens::interpret_messages() {
  std::vector<Message> batch;
  for (;;) {
    {
      std::unique_lock lock(queue_mutex_);
      queued_.wait(lock, [this] { return !queue_.empty() || stopping_; });
      if (queue_.empty()) return;  // stopping, and everything read was interpreted
      // Takes the whole queue in one step, so the lock is free again while the messages are
      // parsed.
      batch.swap(queue_);
    }
    for (const auto& message : batch) interpret(message);
    // The batch must be empty before the next swap, or messages already handled would go back into
    // the queue.
    batch.clear();
  }
}

void PlayerScreens::interpret(const Message& message) {
  const auto parsed = json::parse(message.payload, nullptr, false);
  // Held during the handlers, including the question callback, so that callback must not call
  // `revealed_to`, which takes the same mutex.
  const std::lock_guard lock(seen_mutex_);
  const auto type = parsed.is_object() ? parsed.value("type", "") : "";
  // A payload that is not JSON has an empty type here and is recorded as a failure too; only pongs
  // are ignored.
  if (type != "snapshot") {
    if (type != "pong" && failures_.size() < kFailuresKept) {
      failures_.push_back("u" + std::to_string(message.player) + ": " +
                          message.payload.substr(0, 300));
    }
    return;
  }
  const int target = parsed.value("targetId", 0);
  if (target == kGameTarget && parsed.contains("document")) {
    game_snapshot_bytes_ = message.payload.size();
    on_game(message.player, parsed["document"].value("data", json::object()), message.received_us);
  } else if (target == kResponsesTarget) {
    on_responses(message.player, parsed.value("documents", json::array()), message.received_us);
  }
}

void PlayerScreens::on_game(int player, const json& game, std::int64_t received_us) {
  const auto p = static_cast<std::size_t>(player);
  const int current = game.value("currentQuestionIndex", -1);
  if (game.value("status", "") == "playing" && current >= 0 && current < questions_) {
    auto& question = seen_[static_cast<std::size_t>(current)];
    // Later snapshots of the same question find the time already set, so a player's callback runs
    // once per question.
    if (question.start[p] == 0) {
      question.start[p] = received_us;
      question.started_at_us = micros_of(game.value("questionStartedAt", json()));
      question.ends_at_us = micros_of(game.value("questionEndsAt", json()));
      std::vector<std::string> choices;
      // Matches on the question's own index field, not its place in the list; without a match the
      // choices stay empty.
      for (const auto& shown : game.value("quizQuestions", json::array())) {
        if (shown.value("index", -1) == current) {
          choices = shown.value("choices", std::vector<std::string>{});
        }
      }
      on_question_(player, current, choices);
    }
  }
  // A snapshot may cover several commits: every answer it shows revealed counts.
  const auto revealed = game.value("revealedAnswers", json::object());
  // The keys are question indexes written as text, so "3" marks question 3. Keys outside the quiz
  // are skipped.
  for (const auto& [key, correct] : revealed.items()) {
    const int q = std::stoi(key);
    if (q < 0 || q >= questions_) continue;
    auto& reveal = seen_[static_cast<std::size_t>(q)].reveal[p];
    if (reveal != 0) continue;
    reveal = received_us;
    note_revealed(player, q);
  }
}

void PlayerScreens::on_responses(int player, const json& responses, std::int64_t received_us) {
  const auto p = static_cast<std::size_t>(player);
  for (const auto& response : responses) {
    const auto& data = response.value("data", json::object());
    const int q = data.value("questionIndex", -1);
    // A response first appears unprocessed, when the player submits it; only the processed one
    // carries its points.
    if (q < 0 || q >= questions_ || !data.value("processed", false)) continue;
    auto& scored = seen_[static_cast<std::size_t>(q)].scored[p];
    if (scored != 0) continue;
    scored = received_us;
    note_revealed(player, q);
  }
}

// Called just after one of the two times is set, and each is set once. The first to arrive finds
// the other still zero and the second adds one, so a player counts once per question in either
// order.
void PlayerScreens::note_revealed(int player, int question) {
  const auto& seen = seen_[static_cast<std::size_t>(question)];
  const auto p = static_cast<std::size_t>(player);
  if (seen.reveal[p] != 0 && seen.scored[p] != 0)
    ++revealed_count_[static_cast<std::size_t>(question)];
}
