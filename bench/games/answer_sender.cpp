/*
 * Sends timed quiz answers as HTTP commits and records one acknowledgement for each player and
 * question. Callers on other threads only build the body and post it; a coroutine on the single
 * I/O thread then waits for the due time, writes on the player's own connection and fills that
 * answer's slot. Because only that thread touches the connections and slots once it runs, they
 * need no lock. The slots are to be read after `stop` has joined the thread.
 */
#include "answer_sender.h"

#include "quiz_organisation.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include <utility>

namespace asio = boost::asio;
namespace http = boost::beast::http;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// The response document as submitAnswerDirect writes it: the backend fills in the score.
std::string answer_commit(const std::string& game_path, const std::string& uid, int question,
                          int choice, const std::string& text) {
  // For question 3 the id is "3_" followed by the uid. It is fixed for a player and question, so a
  // second attempt writes to the same path.
  const std::string id = std::to_string(question) + "_" + uid;
  const auto client_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
  const json write = {{"op", "set"},
                      {"path", game_path + "/responses/" + id},
                      {"data",
                       {{"id", id},
                        {"questionIndex", question},
                        {"uid", uid},
                        {"answer", text},
                        {"answerIndex", choice},
                        {"submittedAt", {{"$serverTimestamp", true}}},
                        {"clientSubmittedAt", client_ms},
                        {"isCorrect", nullptr},
                        {"pointsAwarded", nullptr},
                        {"wasBlocked", false},
                        {"processed", false}}}};
  return json{{"writes", {write}}}.dump();
}

}  // namespace

// Connects each socket synchronously before the thread starts, so a refused connection throws
// here. The work guard must exist before `run()`, which would otherwise return at once for lack of
// work.
AnswerSender::AnswerSender(std::uint16_t port, std::vector<std::string> tokens,
                           std::string game_path, int questions)
    : server_(asio::ip::make_address("127.0.0.1"), port),
      tokens_(std::move(tokens)),
      game_path_(std::move(game_path)),
      acks_(static_cast<std::size_t>(questions) * tokens_.size()),
      work_(asio::make_work_guard(io_)) {
  connections_.reserve(tokens_.size());
  for (std::size_t i = 0; i < tokens_.size(); ++i) {
    auto connection = std::make_unique<Connection>(io_);
    connection->socket.connect(server_);
    connection->socket.set_option(asio::ip::tcp::no_delay(true));
    connections_.push_back(std::move(connection));
  }
  thread_ = std::thread([this] { io_.run(); });
}

AnswerSender::~AnswerSender() { stop(std::chrono::seconds(0)); }

void AnswerSender::answer(int player, int question, int choice, const std::string& text,
                          Clock::time_point due) {
  // Counted before posting, so that `stop` cannot see zero while an answer is still queued.
  ++in_flight_;
  auto body = answer_commit(game_path_, player_uid(player), question, choice, text);
  asio::post(io_, [this, player, question, body = std::move(body), due]() mutable {
    asio::co_spawn(io_, send(player, question, std::move(body), due), asio::detached);
  });
}

asio::awaitable<void> AnswerSender::send(int player, int question, std::string body,
                                         Clock::time_point due) {
  // A due time already past completes the wait at once, so a late answer is sent immediately.
  asio::steady_timer timer(io_, due);
  co_await timer.async_wait(asio::use_awaitable);
  // A player's answers share one socket and buffer, so they must not overlap in time.
  auto& connection = *connections_[static_cast<std::size_t>(player)];
  // One row per question: with 1,000 players, question 2 of player 5 is slot 2005.
  auto& ack = acks_[(static_cast<std::size_t>(question) * tokens_.size()) +
                    static_cast<std::size_t>(player)];
  ack.sent = true;
  http::request<http::string_body> request{http::verb::post, "/v1/commit", 11};
  request.set(http::field::host, "127.0.0.1");
  request.set(http::field::content_type, "application/json");
  request.set(http::field::authorization, "Bearer " + tokens_[static_cast<std::size_t>(player)]);
  request.body() = std::move(body);
  // Sets Content-Length from the body, so the body has to be assigned first.
  request.prepare_payload();
  // A connection the server closed while idle is opened again once, as a browser would.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      if (!connection.socket.is_open()) {
        ++reconnections_;
        co_await connection.socket.async_connect(server_, asio::use_awaitable);
        connection.socket.set_option(asio::ip::tcp::no_delay(true));
      }
      // Taken after any reconnection, so the latency covers only the attempt that got an answer.
      const auto sent = Clock::now();
      co_await http::async_write(connection.socket, request, asio::use_awaitable);
      http::response<http::string_body> response;
      co_await http::async_read(connection.socket, connection.buffer, response,
                                asio::use_awaitable);
      ack.latency_ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
      ack.status = static_cast<int>(response.result_int());
      // An HTTP refusal is a final answer and is not retried; only a transport error leads to the
      // second attempt.
      if (ack.status != 200) {
        // With exceptions off, a body that is not JSON gives a discarded value, and the raw body
        // becomes the refusal.
        const auto answer = json::parse(response.body(), nullptr, false);
        ack.refusal = answer.is_object() && answer.contains("error")
                          ? answer["error"].value("message", response.body())
                          : response.body();
      }
      break;
    } catch (const boost::system::system_error& error) {
      boost::system::error_code ignored;
      connection.socket.close(ignored);
      // Bytes left from the broken connection would otherwise be parsed as the start of the next
      // response.
      connection.buffer.clear();
      ack.refusal = error.what();
    }
  }
  // Comes after the last write to the slot, so a count of zero means that the slots are filled.
  --in_flight_;
}

// A second call finds the thread already joined and returns, which lets the destructor follow an
// explicit stop.
void AnswerSender::stop(std::chrono::seconds patience) {
  if (!thread_.joinable()) return;
  const auto until = Clock::now() + patience;
  while (in_flight_ > 0 && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  work_.reset();
  // Answers still waiting when patience runs out are abandoned, and their slots stay as they were.
  io_.stop();
  thread_.join();
}
