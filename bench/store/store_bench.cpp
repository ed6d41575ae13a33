// Document store benchmark against a real quorvel-server process:
// point reads/s and acknowledged durable writes/s with 64 keep-alive clients signed in as members,
// write→snapshot latency with many listeners on one query (beside the same fan-out sent with no
// server in between, this machine's floor for it), and the server's peak RSS.
// Usage: store_bench <quorvel-server binary> [seconds per phase] [phases]
// phases: a comma-separated subset of reads,writes,listen (all by default), for profiling one.
#include <sys/socket.h>
#include <unistd.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "bench_server.h"
#include "frame_reader.h"
#include "loopback_floor.h"
#include "net/io_lanes.h"
#include "percentiles.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <string_view>
#include <thread>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

// The HTTP phases index the tokens by client number, so at least this many members must be seeded.
constexpr int kClients = 64;
// Counts the measured writes only; both latency loops run one more round first to warm up.
constexpr int kLatencyWrites = 50;

// The length announced by a response head, or nothing without Content-Length.
std::optional<std::size_t> content_length(std::string_view head) {
  // Written in lower case because the comparison lowers only the characters of the response head.
  static constexpr std::string_view kName = "content-length:";
  // Each header is looked for just after a CRLF, which skips the status line. The caller keeps the
  // CRLF of the last header, so the final search lands on an empty remainder and matches nothing.
  for (std::size_t at = head.find("\r\n"); at != std::string_view::npos;
       at = head.find("\r\n", at + 2)) {
    const auto line = head.substr(at + 2, kName.size());
    // Both ends are passed for both ranges, so a line cut short by the end of the head compares as
    // different instead of being read past its end.
    const bool same = std::equal(line.begin(), line.end(), kName.begin(), kName.end(),
                                 [](char a, char b) { return std::tolower(a) == b; });
    // Twenty characters are enough for the leading space and the digits; `stoul` skips the space
    // and stops at the CR.
    if (same) return std::stoul(std::string(head.substr(at + 2 + kName.size(), 20)));
  }
  return std::nullopt;
}

// One keep-alive client sending `make_body(i)` to `target` until the deadline. Requests are
// written as plain text and answers read with a minimal parser: like redis-benchmark next to
// Redis, the client must cost little next to the server it measures (they share the cores).
asio::awaitable<void> http_client(std::uint16_t port, std::string token, std::string target,
                                  std::function<std::string(long)> make_body,
                                  Clock::time_point deadline, std::atomic<long>& done,
                                  std::atomic<long>& failed) {
  auto executor = co_await asio::this_coro::executor;
  tcp::socket socket(executor);
  co_await socket.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port),
                                asio::use_awaitable);
  socket.set_option(tcp::no_delay(true));
  // All of the head up to the length value is the same for each request, so it is built once and
  // only the length and the body are appended in the loop.
  const std::string head = "POST " + target +
                           " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
                           "\r\nContent-Type: application/json\r\nContent-Length: ";
  // These live outside the loop so that their capacity is reused from one request to the next.
  std::string request;
  std::string answer;
  std::array<char, 65536> chunk{};
  // The deadline is checked between requests only: one already sent is still answered and counted,
  // so a client may finish a little after it.
  for (long i = 0; Clock::now() < deadline; ++i) {
    const std::string body = make_body(i);
    request.assign(head).append(std::to_string(body.size())).append("\r\n\r\n").append(body);
    co_await asio::async_write(socket, asio::buffer(request), asio::use_awaitable);
    // Parses before it reads, so an answer may arrive in any number of pieces. The client sends
    // its next request only once this one is fully answered.
    for (;;) {
      const auto end = answer.find("\r\n\r\n");
      if (end != std::string::npos) {
        // The two extra characters keep the CRLF that ends the last header.
        const auto length = content_length(std::string_view(answer).substr(0, end + 2));
        if (!length) throw std::runtime_error("answer without Content-Length");
        // The answer is complete once the head, its four-byte separator and the body are in: with
        // the separator at 100 and a length of 20, at 124 bytes. The status code starts at offset
        // 9, just after "HTTP/1.1 ".
        if (answer.size() >= end + 4 + *length) {
          (answer.compare(9, 3, "200") == 0 ? done : failed)++;
          answer.erase(0, end + 4 + *length);
          break;
        }
      }
      const auto got = co_await socket.async_read_some(asio::buffer(chunk), asio::use_awaitable);
      answer.append(chunk.data(), got);
    }
  }
}

// Runs one coroutine per client on the calling thread and returns the 200 answers per second;
// other statuses go to `failures` and stay out of the rate.
double run_http_phase(std::uint16_t port, const std::vector<std::string>& tokens,
                      const std::string& target,
                      const std::function<std::string(int, long)>& make_body, int seconds,
                      long& failures) {
  // The coroutines hold references to the counters and to `make_body`, which is sound because
  // `io.run()` returns only when they have all ended.
  asio::io_context io;
  std::atomic<long> done = 0;
  std::atomic<long> failed = 0;
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::seconds(seconds);
  for (int c = 0; c < kClients; ++c) {
    asio::co_spawn(io,
                   http_client(
                       port, tokens[c], target, [c, &make_body](long i) { return make_body(c, i); },
                       deadline, done, failed),
                   asio::detached);
  }
  io.run();
  failures = failed;
  // Divides by the time really taken, not by `seconds`, since the last answers come after the
  // deadline: 100400 answers in 5.02 s give 20000 per second.
  return static_cast<double>(done) / std::chrono::duration<double>(Clock::now() - start).count();
}

// The warm-up write is in neither percentile. With one snapshot per listener and write, 1000
// listeners and 50 writes give 50000 samples; `snapshot_bytes` is the length of the last one read,
// which sizes the frames of the loopback comparison.
struct LatencyResult {
  Percentiles snapshot;
  std::size_t samples = 0;
  double acknowledged_p50_ms = 0;  // the write's answer: its commit, fsync included
  std::size_t snapshot_bytes = 0;
};

// `listeners` WebSocket connections listen to one query; a writer changes a document of it and
// each listener's snapshot time is measured from the write's send time.
LatencyResult measure_snapshots(std::uint16_t port, const std::vector<std::string>& tokens,
                                int listeners, int writes) {
  // Never run: the calls on these sockets are blocking and need the context only to exist.
  asio::io_context io;
  std::vector<std::unique_ptr<websocket::stream<tcp::socket>>> sockets;
  const std::string query =
      R"({"type":"listen","targetId":1,"query":{"collection":"orgs/o1/users","orderBy":[{"field":"displayName"}],"limit":10}})";
  // The auth and listen messages are sent without waiting for an answer. Listeners share the
  // tokens in turn, so with 64 of them listener 64 signs in with the token of listener 0.
  for (int i = 0; i < listeners; ++i) {
    auto ws = std::make_unique<websocket::stream<tcp::socket>>(io);
    ws->next_layer().connect({asio::ip::make_address("127.0.0.1"), port});
    ws->handshake("127.0.0.1", "/v1/listen");
    ws->write(asio::buffer(
        nlohmann::json{{"type", "auth"}, {"token", tokens[i % tokens.size()]}}.dump()));
    ws->write(asio::buffer(query));
    sockets.push_back(std::move(ws));
  }
  // Drain the auth answers and first snapshots.
  for (auto& ws : sockets) {
    // Left unread, these two messages would reach the reader thread, be taken for samples and
    // lower `pending` too far.
    beast::flat_buffer buffer;
    for (int k = 0; k < 2; ++k) {
      ws->read(buffer);
      buffer.consume(buffer.size());
    }
  }
  std::atomic<long> sent_at_ns = 0;
  std::atomic<std::size_t> snapshot_bytes = 0;
  std::vector<double> acknowledged_ms;
  std::atomic<int> pending = 0;
  std::atomic<bool> stop = false;
  // Shared with the reader without a lock. The reader adds a sample before it lowers `pending`,
  // and this thread touches the vector only after seeing `pending` at zero or after the join; keep
  // that order.
  std::vector<double> samples;
  // From here the raw descriptors are read directly, past the WebSocket streams. The streams still
  // own them, so they must outlive the reader.
  std::vector<int> fds;
  fds.reserve(sockets.size());
  for (auto& ws : sockets) fds.push_back(ws->next_layer().native_handle());
  std::thread reader([&] {
    read_frames(fds, stop, [&](std::size_t length) {
      snapshot_bytes = length;
      // Both clock values are in nanoseconds, so a difference of 2500000 is stored as 2.5 ms.
      samples.push_back((Clock::now().time_since_epoch().count() - sent_at_ns.load()) / 1e6);
      --pending;
    });
  });

  // Writes go through a separate keep-alive connection as member u0.
  asio::io_context writer_io;
  beast::tcp_stream writer(writer_io);
  writer.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  // Kept across the writes because a read may leave bytes in it that belong to the next response.
  beast::flat_buffer writer_buffer;
  // The first write warms the path up (first allocations, page faults) and is not measured.
  for (int w = 0; w <= writes; ++w) {
    while (pending > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Drops the samples of write 0; its acknowledgement is skipped further down.
    if (w == 1) samples.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Must be set before the request goes out: snapshots can arrive before the commit's answer,
    // and setting it later would overwrite their decrements.
    pending = listeners;
    http::request<http::string_body> request{http::verb::post, "/v1/commit", 11};
    request.set(http::field::host, "127.0.0.1");
    request.set(http::field::authorization, "Bearer " + tokens[0]);
    request.set(http::field::content_type, "application/json");
    // The write number is part of the value, so each write really changes the document.
    request.body() =
        R"({"writes":[{"op":"update","path":"orgs/o1/users/u0","fields":[{"path":"pseudo","value":"Membre 0 v)" +
        std::to_string(w) + R"("}]}]})";
    request.prepare_payload();
    // Taken once the request is built, so that its preparation is not part of the latency.
    sent_at_ns = Clock::now().time_since_epoch().count();
    http::write(writer, request);
    http::response<http::string_body> response;
    http::read(writer, writer_buffer, response);
    if (w > 0)
      acknowledged_ms.push_back((Clock::now().time_since_epoch().count() - sent_at_ns.load()) /
                                1e6);
    const auto wait_until = Clock::now() + std::chrono::seconds(10);
    while (pending > 0 && Clock::now() < wait_until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The reader is joined before its descriptors are closed and before `samples` is moved from.
  stop = true;
  reader.join();
  for (auto& ws : sockets) {
    boost::system::error_code ignored;
    ws->next_layer().close(ignored);
  }
  LatencyResult result;
  // Read before the move below empties the vector.
  result.samples = samples.size();
  result.snapshot = percentiles_of(std::move(samples));
  result.acknowledged_p50_ms = percentiles_of(std::move(acknowledged_ms)).p50_ms;
  result.snapshot_bytes = snapshot_bytes;
  return result;
}

}  // namespace

// Members are seeded by separate admin processes before the server opens the same data folder. The
// chosen phases then run one after the other against that single server, so each starts with the
// data and memory the earlier ones left.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: store_bench <quorvel-server> [seconds]\n";
    return 2;
  }
  const std::string binary = argv[1];
  const int seconds = argc > 2 ? std::stoi(argv[2]) : 5;
  const std::string phases = argc > 3 ? argv[3] : "reads,writes,listen";
  const auto wanted = [&phases](const std::string& phase) {
    // The commas around both sides make only whole names match: "reads,writes" becomes
    // ",reads,writes,", which contains ",writes," but not ",read,".
    return ("," + phases + ",").find("," + phase + ",") != std::string::npos;
  };
  const fs::path data_dir =
      fs::temp_directory_path() / ("quorvel-bench-store-" + std::to_string(::getpid()));
  fs::remove_all(data_dir);
  const auto tokens = seed_members(binary, data_dir, kClients);
  // Every listener connects from 127.0.0.1: room for all of them on that one address.
  Server server = start_server(binary, data_dir, {"--max-connections-per-address", "10000"});

  // Declared outside the phase because the last lines print `reads` in any case, as 0 when the
  // phase was left out.
  long read_failures = 0;
  double reads = 0;
  if (wanted("reads")) {
    // Each client reads its own member's document: client 3 asks for orgs/o1/users/u3.
    reads = run_http_phase(
        server.port, tokens, "/v1/get",
        [](int c, long) { return R"({"path":"orgs/o1/users/u)" + std::to_string(c) + "\"}"; },
        seconds, read_failures);
    std::printf("point reads/s (64 clients, signed in, rules): %.0f (failed: %ld)\n", reads,
                read_failures);
  }

  if (wanted("writes")) {
    long write_failures = 0;
    const double writes = run_http_phase(
        server.port, tokens, "/v1/commit",
        [](int c, long i) {
          // Clients write to separate documents, and the remainder limits each to 50 keys under
          // featuresSeen however long the phase lasts: request 120 sets k20 again.
          return R"({"writes":[{"op":"update","path":"orgs/o1/users/u)" + std::to_string(c) +
                 R"(","fields":[{"path":["featuresSeen","k)" + std::to_string(i % 50) +
                 R"("],"value":true},{"path":"updatedAt","value":{"$serverTimestamp":true}}]}]})";
        },
        seconds, write_failures);
    std::printf(
        "acknowledged durable writes/s (64 clients, signed in, rules): %.0f (failed: %ld)\n",
        writes, write_failures);
  }

  for (const int listeners : {1000, 5000}) {
    if (!wanted("listen")) break;
    const auto latency = measure_snapshots(server.port, tokens, listeners, kLatencyWrites);
    std::printf(
        "write->snapshot latency, %d listeners on one query: p50 %.2f ms, p99 %.2f ms (%zu "
        "samples; write acknowledged after p50 %.2f ms)\n",
        listeners, latency.snapshot.p50_ms, latency.snapshot.p99_ms, latency.samples,
        latency.acknowledged_p50_ms);
    const int lanes = static_cast<int>(quorvel::net::default_lane_count());
    // Has to follow the server's measurement, whose snapshot size it reuses, so that both fan-outs
    // send payloads of the same length to as many connections.
    const auto floor =
        measure_loopback_floor(listeners, latency.snapshot_bytes, lanes, kLatencyWrites);
    std::printf(
        "  same fan-out with no server (%d frames of %zu bytes sent from %d threads to the same "
        "reader): p50 %.2f ms, p99 %.2f ms\n",
        listeners, latency.snapshot_bytes, lanes, floor.p50_ms, floor.p99_ms);
  }
  // Read while the server is still running, as its /proc entry goes away with it. The peak covers
  // all the phases that ran.
  std::printf("server peak RSS: %.1f MiB\n", peak_rss_kib(server.pid) / 1024.0);
  std::printf("READS_PER_SECOND=%.0f\n", reads);
  stop_server(server);
  fs::remove_all(data_dir);
  return 0;
}
