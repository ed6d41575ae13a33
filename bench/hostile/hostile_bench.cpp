// Hostile load against a real quorvel-server process: one member's reads, writes and live
// snapshots are measured while nobody else uses the server ("quiet"), then while an attacker sends
// the worst inputs known to hurt it, in a loop, from threads of its own ("under attack"). Both
// are printed side by side, from the same run, with what the attacker's requests got.
// Usage: hostile_bench <quorvel-server binary> [seconds per phase] [attacks]
// attacks: a comma-separated subset of deep,union,fields,transactions,connections,bodies.
#include <sys/resource.h>
#include <unistd.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "attacks.h"
#include "bench_server.h"
#include "blocking_http.h"
#include "elapsed.h"
#include "frame_reader.h"
#include "percentiles.h"
#include "run_guard.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// The server's connection cap in this run; the connection flood tries to hold more.
constexpr std::size_t kMaxConnections = 4000;
// The member's address, apart from every attacker's (attacks.h): the connection flood holds all
// its own address may open.
constexpr const char* kMemberAddress = "127.0.0.2";
constexpr std::size_t kMaxPerAddress = 256;

struct MemberFigures {
  std::vector<double> read_ms;
  std::vector<double> write_ms;     // the write's answer: its commit, fsync included
  std::vector<double> snapshot_ms;  // from the write's send to the listener's snapshot
  long failures = 0;                // answers other than 200, snapshots that never came
};

// Member u0, as the client does it: reads its profile, writes it and listens to it, one request
// at a time with a short pause, for `seconds`.
MemberFigures measure_member(std::uint16_t port, const std::string& token, int seconds) {
  MemberFigures figures;
  asio::io_context io;
  beast::websocket::stream<asio::ip::tcp::socket> ws(io);
  ws.next_layer().open(asio::ip::tcp::v4());
  ws.next_layer().bind({asio::ip::make_address(kMemberAddress), 0});
  ws.next_layer().connect({asio::ip::make_address("127.0.0.1"), port});
  ws.handshake("127.0.0.1", "/v1/listen");
  ws.write(asio::buffer(nlohmann::json{{"type", "auth"}, {"token", token}}.dump()));
  ws.write(
      asio::buffer(std::string(R"({"type":"listen","targetId":1,"document":"orgs/o1/users/u0"})")));
  beast::flat_buffer buffer;
  for (int k = 0; k < 2; ++k) {  // the auth answer and the first snapshot
    ws.read(buffer);
    buffer.consume(buffer.size());
  }
  std::mutex mutex;
  std::optional<Clock::time_point> sent_at;  // the write whose snapshot is awaited
  std::atomic<bool> stop = false;
  std::thread reader([&] {
    read_frames({ws.next_layer().native_handle()}, stop, [&](std::size_t length) {
      if (length < 40) return;  // a ping, not a snapshot
      std::lock_guard lock(mutex);
      if (!sent_at) return;
      figures.snapshot_ms.push_back(millis_since(*sent_at));
      sent_at.reset();
    });
  });

  BlockingHttp http(port, kMemberAddress);
  const std::string read_body = R"({"path":"orgs/o1/users/u0"})";
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  for (long i = 0; Clock::now() < deadline; ++i) {
    auto start = Clock::now();
    if (http.post("/v1/get", read_body, token) == 200) {
      figures.read_ms.push_back(millis_since(start));
    } else {
      ++figures.failures;
    }
    const std::string write_body =
        R"({"writes":[{"op":"update","path":"orgs/o1/users/u0","fields":[{"path":"pseudo","value":"Membre 0 v)" +
        std::to_string(i) + R"("}]}]})";
    start = Clock::now();
    {
      std::lock_guard lock(mutex);
      sent_at = start;
    }
    if (http.post("/v1/commit", write_body, token) == 200) {
      figures.write_ms.push_back(millis_since(start));
    } else {
      ++figures.failures;
    }
    for (const auto wait_until = Clock::now() + 5s; Clock::now() < wait_until;) {
      {
        std::lock_guard lock(mutex);
        if (!sent_at) break;
      }
      std::this_thread::sleep_for(200us);
    }
    {
      std::lock_guard lock(mutex);
      if (sent_at) ++figures.failures;  // no snapshot within 5 s
      sent_at.reset();
    }
    std::this_thread::sleep_for(10ms);
  }
  stop = true;
  reader.join();
  return figures;
}

void print_row(const char* what, const std::vector<double>& quiet,
               const std::vector<double>& attacked) {
  const auto q = percentiles_of(quiet);
  const auto a = percentiles_of(attacked);
  std::printf("  %-24s %8.2f %8.2f   %8.2f %8.2f   (%zu / %zu samples)\n", what, q.p50_ms, q.p99_ms,
              a.p50_ms, a.p99_ms, quiet.size(), attacked.size());
}

std::vector<std::string> split(const std::string& list) {
  std::vector<std::string> out;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ',');) {
    if (!item.empty()) out.push_back(item);
  }
  return out;
}

// The connection flood needs a descriptor per connection in this process too.
void raise_descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

int run(const std::string& binary, int seconds, const std::vector<std::string>& names) {
  raise_descriptor_limit();
  const fs::path data_dir =
      fs::temp_directory_path() / ("quorvel-bench-hostile-" + std::to_string(::getpid()));
  fs::remove_all(data_dir);
  RunGuard guard(data_dir);  // before any thread
  const auto tokens = seed_members(binary, data_dir, 2);
  guard.set_server(start_server(binary, data_dir,
                                {"--max-connections", std::to_string(kMaxConnections),
                                 "--max-connections-per-address", std::to_string(kMaxPerAddress)}));
  const std::uint16_t port = guard.server().port;

  const auto quiet = measure_member(port, tokens[0], seconds);
  Attacks attacks({port, tokens[1], kMaxConnections + 300}, names);
  attacks.start();
  std::this_thread::sleep_for(2s);  // let the attacks reach their full weight
  const auto attacked = measure_member(port, tokens[0], seconds);
  attacks.stop();

  std::printf("member u0 from %s, %d s per phase (ms)  quiet p50      p99   attack p50      p99\n",
              kMemberAddress, seconds);
  print_row("read (get own profile)", quiet.read_ms, attacked.read_ms);
  print_row("write acknowledged", quiet.write_ms, attacked.write_ms);
  print_row("write -> live snapshot", quiet.snapshot_ms, attacked.snapshot_ms);
  std::printf("  failures (no 200, no snapshot): quiet %ld, under attack %ld\n", quiet.failures,
              attacked.failures);
  std::printf("attacks (server capped at %zu connections, %zu per address):\n", kMaxConnections,
              kMaxPerAddress);
  attacks.print();
  std::printf("server peak RSS: %.1f MiB\n", peak_rss_kib(guard.server().pid) / 1024.0);
  return quiet.failures + attacked.failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: hostile_bench <quorvel-server> [seconds per phase] [attacks]\n";
    return 2;
  }
  const int seconds = argc > 2 ? std::stoi(argv[2]) : 10;
  const auto names = argc > 3 ? split(argv[3]) : all_attacks();
  try {
    return run(argv[1], seconds, names);
  } catch (const std::exception& e) {
    std::cerr << "hostile_bench: " << e.what() << "\n";
    return 1;
  }
}
