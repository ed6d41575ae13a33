// One live quiz with 1,000 players (by default) through the real server, each player a real
// client of the wire protocol: scheduled, paid for and started with the callables, played by
// every player's screen listening over its own WebSocket and answering over its own keep-alive
// connection; 1,000 clients driven by a few threads (one reads every socket, one reads the
// messages as the screens would, one sends every answer).
// For each question:
// - every answer acknowledged, and how fast;
// - the reveal at each screen, from the question's end (questionEndsAt, the server's time): the
//   game document with the answer revealed, the player's own response with its points, both;
// - the drift of the question's start across the screens (the spread of the moments the game
//   document with the new question arrived);
// beside the same fan-out with no server in between (the loopback floor).
#include "answer_sender.h"
#include "bench_server.h"
#include "blocking_client.h"
#include "domains/games/game_engine.h"
#include "domains/games/game_timeline.h"
#include "elapsed.h"
#include "loopback_floor.h"
#include "net/io_lanes.h"
#include "percentiles.h"
#include "player_screens.h"
#include "quiz_organisation.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
namespace games = quorvel::domains::games;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// The fewest questions a quiz may have; their duration is the product's (10 s).
constexpr int kQuestions = 5;
// Members calling the callables at once while the game fills up.
constexpr int kCallers = 4;
constexpr int kFloorRounds = 20;
// Players answer between these delays after their screen shows the question, spread evenly.
constexpr int kFirstAnswerMs = 300;
// With a 10 s question this leaves about 500 ms for the last answers to reach the server before
// the question ends.
constexpr int kLastAnswerMs = 9500;

// Formats in UTC, as the trailing Z states: 0 gives "1970-01-01T00:00:00Z". Those 20 characters
// fit the buffer, and strftime returns their count without the terminator.
std::string iso_time(std::time_t seconds) {
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[32];
  const auto length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return {text, length};
}

// A callable's result; an error is thrown, but for the codes a client retries.
json call(BlockingClient& client, const std::string& name, const json& data,
          const std::string& token) {
  // Attempts run from 0 to 5, so a retryable code is tried six times with 100 ms between tries;
  // any other code throws on its first appearance.
  for (int attempt = 0;; ++attempt) {
    const auto answer = client.post("/functions/" + name, {{"data", data}}, token).body;
    if (!answer.contains("error")) return answer.value("result", json::object());
    const auto code = answer["error"].value("code", "");
    if ((code != "aborted" && code != "unavailable") || attempt == 5) {
      throw std::runtime_error(name + ": " + answer.dump());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// Every player calls `name` for the game, kCallers at a time; returns the time it took.
double every_player_calls(std::uint16_t port, const std::vector<std::string>& tokens,
                          const std::string& name, const std::string& game_id) {
  const auto start = Clock::now();
  // The callers share this counter: each `next++` hands out a different index, so no player is
  // called for twice, and a caller leaves its loop when its index reaches the number of tokens.
  std::atomic<std::size_t> next = 0;
  std::vector<std::thread> callers;
  std::string failure;
  std::mutex failure_mutex;
  callers.reserve(kCallers);
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&] {
      // An exception leaving a thread function would end the process, so it is kept as text and
      // thrown again after the joins. The caller that failed stops there, while the others go on
      // through the remaining players.
      try {
        BlockingClient client(port);
        for (auto i = next++; i < tokens.size(); i = next++)
          call(client, name, {{"orgId", "o1"}, {"gameId", game_id}}, tokens[i]);
      } catch (const std::exception& error) {
        const std::lock_guard lock(failure_mutex);
        failure = error.what();
      }
    });
  }
  for (auto& caller : callers) caller.join();
  // Read without the mutex, since all callers have been joined.
  if (!failure.empty()) throw std::runtime_error(failure);
  return millis_since(start);
}

json game_data(BlockingClient& client, const std::string& path, const std::string& token) {
  return client.post("/v1/get", {{"path", path}}, token).body["document"].value("data", json());
}

// Until the game's status is `status`, at most `seconds`.
json await_status(BlockingClient& client, const std::string& path, const std::string& token,
                  const std::string& status, int seconds) {
  // The status is read before the deadline is checked, so there is at least one read however short
  // the limit. On timeout the error carries the first 300 characters of the last document, which
  // shows the state the game was stuck in.
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    auto game = game_data(client, path, token);
    if (game.is_object() && game.value("status", "") == status) return game;
    if (Clock::now() > until)
      throw std::runtime_error("the game is not " + status + ": " + game.dump().substr(0, 300));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void print_percentiles(const char* label, std::vector<double> samples_ms) {
  // Taken before the move below, which gives the samples away.
  const auto count = samples_ms.size();
  const auto p = percentiles_of(std::move(samples_ms));
  std::printf("  %-34s p50 %7.1f ms   p99 %7.1f ms   max %7.1f ms   (%zu samples)\n", label,
              p.p50_ms, p.p99_ms, p.max_ms, count);
}

struct Figures {
  int missing_starts = 0;
  int missing_reveals = 0;
};

// The screens' figures, question by question; returns what never arrived.
Figures print_screens(const std::vector<QuestionSeen>& questions) {
  Figures figures;
  std::printf("question start at the screens (drift across players, target at most 100 ms):\n");
  // The spread is the gap between the first and last screen for one question: arrivals at 12, 15
  // and 40 ms give 28 ms. The worst of these over the quiz is printed last.
  double worst_spread = 0;
  for (std::size_t q = 0; q < questions.size(); ++q) {
    const auto& seen = questions[q];
    std::vector<double> late_ms;
    for (const auto at : seen.start) {
      // Zero marks a screen that never received the question. It is counted apart, because as a
      // time it would wreck the minimum.
      if (at == 0) {
        ++figures.missing_starts;
        continue;
      }
      // Microseconds to milliseconds. The arrival comes from this machine's system clock and the
      // start from the server, which runs on the same machine, so the two can be subtracted.
      late_ms.push_back(static_cast<double>(at - seen.started_at_us) / 1000);
    }
    // With no arrivals, `minmax_element` would return end iterators that must not be dereferenced.
    if (late_ms.empty()) continue;
    const auto [first, last] = std::minmax_element(late_ms.begin(), late_ms.end());
    worst_spread = std::max(worst_spread, *last - *first);
    std::printf(
        "  question %zu: spread %6.1f ms   (first screen %6.1f ms, last %6.1f ms after "
        "questionStartedAt; %zu screens)\n",
        q + 1, *last - *first, *first, *last, late_ms.size());
  }
  std::printf("  worst spread %.1f ms\n", worst_spread);

  std::vector<double> revealed;
  std::vector<double> scored;
  std::vector<double> both;
  std::vector<double> past_schedule;
  // The delay built into the engine before it computes a reveal. Subtracting it below separates
  // the time spent computing and delivering from the time the game waits on purpose.
  const double scheduled_ms = games::kAnswerGraceMs + games::kRevealSettleMs;
  for (const auto& seen : questions) {
    for (std::size_t p = 0; p < seen.reveal.size(); ++p) {
      const auto ends = seen.ends_at_us;
      // The four lists take a player only when both halves and the question's end are known, so
      // they stay the same length. A player lacking one half or both counts as one missing reveal.
      if (seen.reveal[p] == 0 || seen.scored[p] == 0 || ends == 0) {
        ++figures.missing_reveals;
        continue;
      }
      revealed.push_back(static_cast<double>(seen.reveal[p] - ends) / 1000);
      scored.push_back(static_cast<double>(seen.scored[p] - ends) / 1000);
      // The result card is complete when the later half arrives: a reveal 480 ms and a score 510
      // ms after the end give 510.
      both.push_back(static_cast<double>(std::max(seen.reveal[p], seen.scored[p]) - ends) / 1000);
      past_schedule.push_back(both.back() - scheduled_ms);
    }
  }
  std::printf("reveal at the screens after questionEndsAt (target p99 at most 300 ms):\n");
  print_percentiles("game document, answer revealed", revealed);
  print_percentiles("own response with its points", scored);
  print_percentiles("both (the result card complete)", both);
  std::printf(
      "  the engine computes the reveal %.0f ms after questionEndsAt (answers accepted %lld ms "
      "past the end, then %lld ms to settle); past that moment:\n",
      scheduled_ms, static_cast<long long>(games::kAnswerGraceMs),
      static_cast<long long>(games::kRevealSettleMs));
  print_percentiles("both, past the reveal's due time", past_schedule);
  return figures;
}

// Prints the answers' figures; returns how many were not acknowledged.
int print_answers(const AnswerSender& sender, int expected) {
  std::vector<double> latencies;
  std::vector<std::string> refusals;
  int sent = 0;
  for (const auto& ack : sender.acks()) {
    // An unused slot is neither a latency nor a refusal; it shows up only in the difference
    // returned at the end.
    if (!ack.sent) continue;
    ++sent;
    if (ack.status == 200) {
      // Only acknowledged answers enter the percentiles, so quick refusals cannot improve them.
      latencies.push_back(ack.latency_ms);
    } else if (refusals.size() < 5) {
      refusals.push_back(std::to_string(ack.status) + " " + ack.refusal);
    }
  }
  const auto acknowledged = static_cast<int>(latencies.size());
  std::printf("answers: %d acknowledged of %d expected (%d sent, %d connections opened again)\n",
              acknowledged, expected, sent, sender.reconnections());
  print_percentiles("commit answered", latencies);
  for (const auto& refusal : refusals) std::printf("  refused: %s\n", refusal.c_str());
  // Covers refused, failed and never sent answers alike: 4,990 acknowledged of 5,000 expected
  // returns 10.
  return expected - acknowledged;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: games_bench <quorvel-server> [players]\n";
    return 2;
  }
  const std::string binary = argv[1];
  const int players = argc > 2 ? std::stoi(argv[2]) : 1000;
  const fs::path data_dir = fresh_data_dir("quorvel-games-bench");
  const auto seeding = Clock::now();
  // The data is seeded into the directory before the server is started on it.
  const auto organisation = seed_quiz_organisation(data_dir, players);
  const double seeded_ms = millis_since(seeding);
  const auto& tokens = organisation.player_tokens;
  const auto& admin = organisation.admin_token;

  // All clients connect from 127.0.0.1. Each player holds a WebSocket and an answer connection, so
  // 1,000 players need 2,000 connections from one address, besides the callers' own.
  Server server = start_server(binary, data_dir, {"--max-connections-per-address", "10000"});
  int status = 0;
  try {
    BlockingClient client(server.port);
    // The quiz is scheduled an hour ahead with automatic start off, so it is the explicit start
    // call further down that begins play, once the screens are listening.
    const auto created = call(client, "createLiveQuiz",
                              {{"orgId", "o1"},
                               {"scheduledAt", iso_time(std::time(nullptr) + 3600)},
                               {"config", {{"theme", "sciences"}, {"questionCount", kQuestions}}},
                               {"autoStartEnabled", false},
                               {"minPlayers", 2}},
                              admin);
    const std::string game_id = created.value("gameId", "");
    const std::string game_path = games::game_path("o1", game_id);
    const auto generating = Clock::now();
    // The questions are drawn after the create call has returned, so the bench waits for this
    // status before registering anyone.
    const auto scheduled = await_status(client, game_path, admin, "scheduled", 120);
    const double generated_ms = millis_since(generating);
    const double registered_ms =
        every_player_calls(server.port, tokens, "registerForBlindTest", game_id);
    call(client, "openBlindTestLobby", {{"orgId", "o1"}, {"gameId", game_id}}, admin);
    const double joined_ms = every_player_calls(server.port, tokens, "joinBlindTestGame", game_id);
    const auto lobby = game_data(client, game_path, admin);
    // Stops here if anyone is missing, because the figures below are computed for the full number
    // of players.
    if (lobby.value("playerCount", 0) != players)
      throw std::runtime_error("players in the lobby: " +
                               lobby.value("playerCount", json()).dump());
    // Seconds to milliseconds; without the field, 10 s gives 10,000.
    const std::int64_t duration_ms =
        scheduled["quizConfig"].value("questionDurationSec", std::int64_t{10}) * 1000;
    std::printf(
        "live quiz: %d players, %d questions of %lld ms; seeded in %.0f ms, questions drawn in "
        "%.0f ms, %d registrations in %.1f s, %d entry fees paid in %.1f s\n",
        players, kQuestions, static_cast<long long>(duration_ms), seeded_ms, generated_ms, players,
        registered_ms / 1000, players, joined_ms / 1000);

    // Declared before the screens, whose callback uses it. Locals are destroyed in reverse order,
    // so if something throws, the screens' threads end before the sender goes away.
    AnswerSender sender(server.port, tokens, game_path, kQuestions);
    const auto connecting = Clock::now();
    PlayerScreens screens(
        server.port, tokens, game_path, kQuestions,
        [&](int player, int question, const std::vector<std::string>& choices) {
          // Rotates through the four choices, so the players do not all give the same answer:
          // player 6 on question 1 picks index 3.
          const int choice = (player + question) % 4;
          // Scatters the players over the answer window in an order that shifts with each
          // question. With 1,000 players each gets a distinct slot: player 1 on question 0 gets
          // 7919 % 1000 = 919, hence a delay of 300 + 919 × 9200 / 1000 = 8,754 ms.
          const auto spread = ((player * 7919) + (question * 104729)) % players;
          const auto delay = std::chrono::milliseconds(
              kFirstAnswerMs + (spread * (kLastAnswerMs - kFirstAnswerMs) / players));
          const auto index = static_cast<std::size_t>(choice);
          // The callback runs on the screens' interpreting thread and only queues the answer. If
          // the question arrived without enough choices, the text is empty but the index is still
          // sent.
          sender.answer(player, question, choice, index < choices.size() ? choices[index] : "",
                        Clock::now() + delay);
        });
    std::printf("%d screens signed in and listening in %.1f s\n", players,
                millis_since(connecting) / 1000);

    // Must follow the construction of the screens, which expects only the sign-in answer and the
    // first snapshots to arrive while it runs.
    call(client, "startBlindTestGame", {{"orgId", "o1"}, {"gameId", game_id}}, admin);
    const games::Timeline timeline{0, duration_ms, kQuestions};
    // The countdown, plus the timeline's start for the index just past the last question, plus 15
    // s of margin. A lost message therefore delays the end of the run but cannot hang it.
    const auto until =
        Clock::now() +
        std::chrono::milliseconds(games::kCountdownMs + timeline.start_of(kQuestions)) +
        std::chrono::seconds(15);
    // A player counts for the last question only when both the revealed answer and the scored
    // response have arrived.
    while (screens.revealed_to(kQuestions - 1) < players && Clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Both stops join their threads, so the acknowledgements and arrival times printed below no
    // longer change.
    sender.stop(std::chrono::seconds(5));
    screens.stop();
    // Read while the server process still exists.
    const long server_rss_kib = peak_rss_kib(server.pid);
    // Stopped before the loopback floor is measured, so the server does not compete with that
    // measurement for the processor.
    stop_server(server);

    const int unanswered = print_answers(sender, players * kQuestions);
    const auto missing = print_screens(screens.questions());
    const int lanes = static_cast<int>(quorvel::net::default_lane_count());
    // Uses the size of the last game snapshot received, so the frames compare with the real ones.
    const auto floor =
        measure_loopback_floor(players, screens.game_snapshot_bytes(), lanes, kFloorRounds);
    std::printf(
        "same fan-out with no server (%d frames of %zu bytes, the game's snapshot, sent from %d "
        "threads to the same reader): p50 %.2f ms, p99 %.2f ms\n",
        players, screens.game_snapshot_bytes(), lanes, floor.p50_ms, floor.p99_ms);
    std::printf("server peak RSS: %.1f MiB\n", static_cast<double>(server_rss_kib) / 1024.0);
    for (const auto& failure : screens.failures()) std::printf("  screen: %s\n", failure.c_str());
    if (missing.missing_starts > 0 || missing.missing_reveals > 0) {
      std::printf("never arrived: %d question starts, %d reveals\n", missing.missing_starts,
                  missing.missing_reveals);
    }
    // Any lost answer, start or reveal, or any unexpected message, fails the run. Slow figures
    // alone do not: the printed targets are not enforced.
    if (unanswered > 0 || missing.missing_starts > 0 || missing.missing_reveals > 0 ||
        !screens.failures().empty()) {
      status = 1;
    }
  } catch (const std::exception& error) {
    std::cerr << "games bench failed: " << error.what() << "\n";
    status = 1;
  }
  // Also reached after an exception, so that neither the server process nor its data directory is
  // left behind.
  stop_server(server);
  fs::remove_all(data_dir);
  return status;
}
