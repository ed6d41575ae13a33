// The mood wall at scale. A wall of N posts (50,000 by default, with reactions and comment
// counts), seeded straight into the store. Then, against the real server:
// - the feed's first page (the newest 50 posts) as every member's wall asks for it;
// - a member's new post until each of L listening members (1,000 by default) has the feed's new
//   snapshot, beside the same fan-out sent with no server in between (the loopback floor).
#include "bench_server.h"
#include "blocking_client.h"
#include "elapsed.h"
#include "frame_reader.h"
#include "loopback_floor.h"
#include "net/io_lanes.h"
#include "percentiles.h"
#include "store/map_fields.h"
#include "store/store.h"
#include "store/write_batch.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Seeds a store with posts, starts the server on it and prints how long the first page and a
// fan-out take. The posts are written and the store closed before the server opens the directory.
// Page reads go through one blocking client; the fan-out opens a websocket per listener, and a
// single reader thread then drains their raw descriptors while the main thread posts. Those two
// threads share a few atomics, and the pending count also tells when the sample list may be
// touched. The floor is measured last, since it needs the snapshot size the fan-out saw.
constexpr int kMembers = 64;
// Serves both as the query's limit and as the count the page check in main expects, so the two
// cannot drift apart.
constexpr int kPage = 50;
// The measured posts; the fan-out loop sends one more, numbered 0, ahead of them. With 1,000
// listeners, 30 posts give 30,000 samples.
constexpr int kNewPosts = 30;
constexpr const char* kEmoji[] = {"👍", "🎉", "❤️", "😂", "🔥"};

// Every member's wall asks for this: the newest posts.
json feed_query() {
  return {{"collection", "orgs/o1/wallPosts"},
          {"orderBy", {{{"field", {"createdAt"}}, {"direction", "desc"}}}},
          {"limit", kPage}};
}

// Posts by the bench's members over the last year, a few reactions each, 500 writes a commit.
void seed_wall(const fs::path& data_dir, int posts, std::int64_t now) {
  auto opened = quorvel::store::open_sqlite_store({data_dir});
  if (!opened.ok()) throw std::runtime_error(opened.status().message());
  auto& store = **opened;
  quorvel::store::WriteBatch batch;
  for (int i = 0; i < posts; ++i) {
    const std::string id = "p" + std::to_string(i);
    const std::string author = "u" + std::to_string(i % kMembers);
    quorvel::store::Map reactions;
    quorvel::store::Map counts;
    // Post i gets i % 4 emoji, and the emoji at index r gets r + 1 members. Post 7 has three: the
    // first from u7, the second from u7 and u8, the third from u7, u8 and u9.
    for (int r = 0; r < i % 4; ++r) {
      quorvel::store::Array uids;
      for (int k = 0; k <= r; ++k) uids.emplace_back("u" + std::to_string((i + k) % kMembers));
      // The count is taken before the list is moved away on the next line, so that it agrees with
      // the stored list.
      counts[kEmoji[r]] = static_cast<std::int64_t>(uids.size());
      reactions[kEmoji[r]] = std::move(uids);
    }
    // Posts are spread evenly over the year, the highest i being the newest: of 50,000, post 0 is
    // a year old, post 25,000 half a year. The product reaches about 1.6e12, hence the 64-bit cast
    // before multiplying.
    const std::int64_t at =
        now - 365LL * 86400 + (static_cast<std::int64_t>(i) * 365 * 86400) / posts;
    batch.create("orgs/o1/wallPosts/" + id,
                 {{"id", id},
                  {"orgId", "o1"},
                  {"type", "user_post"},
                  {"authorUid", author},
                  {"authorName", "Membre " + std::to_string(i % kMembers)},
                  {"authorPhotoURL", nullptr},
                  {"content", "Message " + std::to_string(i) + " du mur, avec un peu de texte 🎉"},
                  {"imageURL", nullptr},
                  {"imagePath", nullptr},
                  {"reactions", std::move(reactions)},
                  {"reactionCounts", std::move(counts)},
                  {"commentCount", static_cast<std::int64_t>(i % 3)},
                  {"createdAt", quorvel::store::time_value(at)},
                  {"updatedAt", quorvel::store::time_value(at)}});
    // Committing consumes the batch, so a fresh one must replace it before the next create.
    if (batch.size() == 500) {
      if (auto done = std::move(batch).commit(store); !done.ok())
        throw std::runtime_error(done.message());
      batch = {};
    }
  }
  // Writes the remainder. When posts is a multiple of 500, as by default, the batch is empty here
  // and its commit must still succeed.
  if (auto done = std::move(batch).commit(store); !done.ok())
    throw std::runtime_error(done.message());
  // main starts the server on this same directory next, so the store is released first.
  store.close();
}

// A post as the composer writes it, in the name the member's profile has.
json new_post(const std::string& id, const std::string& name, int n) {
  // Stands for the server's own time in createdAt and updatedAt. The seeded posts all lie before
  // the bench's start, so a post stamped now sorts to the head of the feed and changes the page
  // the listeners watch.
  const json now = {{"$serverTimestamp", true}};
  return {{"op", "set"},
          {"path", "orgs/o1/wallPosts/" + id},
          {"precondition", {{"exists", false}}},
          {"data",
           {{"id", id},
            {"orgId", "o1"},
            {"type", "user_post"},
            {"authorUid", "u0"},
            {"authorName", name},
            {"authorPhotoURL", nullptr},
            {"content", "Nouveau message " + std::to_string(n)},
            {"imageURL", nullptr},
            {"imagePath", nullptr},
            {"reactions", json::object()},
            {"reactionCounts", json::object()},
            {"createdAt", now},
            {"updatedAt", now}}}};
}

// What one fan-out run hands to main: the delivery times, how many there were, and the length of
// the last frame received, which sizes the frames of the floor.
struct FanOut {
  Percentiles delivered;
  std::size_t samples = 0;
  std::size_t snapshot_bytes = 0;
};

// `listeners` members listen to the feed's first page; member u0 posts, and each listener's
// snapshot time is measured from the post's send time.
FanOut measure_fan_out(std::uint16_t port, const std::vector<std::string>& tokens, int listeners,
                       const std::string& author_name) {
  // This context is never run: the socket calls below are all blocking ones.
  asio::io_context io;
  std::vector<std::unique_ptr<websocket::stream<tcp::socket>>> sockets;
  const std::string listen =
      json{{"type", "listen"}, {"targetId", 1}, {"query", feed_query()}}.dump();
  for (int i = 0; i < listeners; ++i) {
    auto ws = std::make_unique<websocket::stream<tcp::socket>>(io);
    ws->next_layer().connect({asio::ip::make_address("127.0.0.1"), port});
    ws->read_message_max(std::size_t{16} * 1024 * 1024);
    ws->handshake("127.0.0.1", "/v1/listen");
    // Authentication goes out first, and the listen request follows without waiting for its
    // answer. Listeners beyond the number of tokens share members: with 64 tokens, listener 64
    // uses the first one again.
    ws->write(asio::buffer(json{{"type", "auth"}, {"token", tokens[i % tokens.size()]}}.dump()));
    ws->write(asio::buffer(listen));
    sockets.push_back(std::move(ws));
  }
  // Exactly two messages per socket are taken here, through the websocket streams. After this the
  // descriptors are read directly, so a message left over would be counted as a delivery of the
  // first post.
  for (auto& ws : sockets) {  // the auth answers and first snapshots
    beast::flat_buffer buffer;
    for (int k = 0; k < 2; ++k) {
      ws->read(buffer);
      buffer.consume(buffer.size());
    }
  }
  // Shared with the reader thread. The samples vector is not atomic: the reader appends to it, and
  // this thread touches it while no delivery is pending or after the join.
  std::atomic<long> sent_at_ns = 0;
  std::atomic<std::size_t> snapshot_bytes = 0;
  std::atomic<int> pending = 0;
  std::atomic<bool> stop = false;
  std::vector<double> samples;
  std::vector<int> fds;
  fds.reserve(sockets.size());
  // The descriptors still belong to the streams in sockets, which must stay open until the reader
  // has been joined.
  for (auto& ws : sockets) fds.push_back(ws->next_layer().native_handle());
  std::thread reader([&] {
    read_frames(fds, stop, [&](std::size_t length) {
      snapshot_bytes = length;
      // The difference of raw clock counts is taken as nanoseconds, the tick of steady_clock in
      // libstdc++ and libc++, and divided down to milliseconds.
      samples.push_back(
          static_cast<double>(Clock::now().time_since_epoch().count() - sent_at_ns.load()) / 1e6);
      // Lowered after the sample is stored, so that a main thread seeing zero also sees every
      // sample counted.
      --pending;
    });
  });
  asio::io_context writer_io;
  beast::tcp_stream writer(writer_io);
  writer.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  beast::flat_buffer writer_buffer;
  // The first post warms the path up and is not measured.
  for (int w = 0; w <= kNewPosts; ++w) {
    while (pending > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Post 0 has reached its listeners by now, so the reader is idle and its samples can be
    // dropped.
    if (w == 1) samples.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Set before the request leaves, because snapshots can reach the reader before the commit's
    // own answer comes back here.
    pending = listeners;
    http::request<http::string_body> request{http::verb::post, "/v1/commit", 11};
    request.set(http::field::host, "127.0.0.1");
    request.set(http::field::authorization, "Bearer " + tokens[0]);
    request.set(http::field::content_type, "application/json");
    request.body() =
        json{{"writes", {new_post("bench-new-" + std::to_string(w), author_name, w)}}}.dump();
    request.prepare_payload();
    // The clock starts once the request is fully built, so building the JSON is not part of the
    // latency.
    sent_at_ns = Clock::now().time_since_epoch().count();
    http::write(writer, request);
    http::response<http::string_body> response;
    // The answer is read in full before the next post, as the posts share one connection.
    http::read(writer, writer_buffer, response);
    if (response.result() != http::status::ok)
      throw std::runtime_error("new post refused: " + response.body());
    const auto wait_until = Clock::now() + std::chrono::seconds(10);
    while (pending > 0 && Clock::now() < wait_until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The reader must have ended before the samples are moved out and the sockets closed.
  stop = true;
  reader.join();
  for (auto& ws : sockets) {
    // Closes the TCP connection without a websocket closing handshake; an error at this point no
    // longer affects the figures.
    boost::system::error_code ignored;
    ws->next_layer().close(ignored);
  }
  FanOut result;
  // The size is read before the next line moves the vector away.
  result.samples = samples.size();
  result.delivered = percentiles_of(std::move(samples));
  result.snapshot_bytes = snapshot_bytes;
  return result;
}

}  // namespace

// Returns 2 for a missing argument and 1 when a measurement throws. Exceptions raised while the
// server runs are caught, so that it is stopped and the data directory removed either way.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: wall_bench <quorvel-server> [posts] [listeners]\n";
    return 2;
  }
  const std::string binary = argv[1];
  const int posts = argc > 2 ? std::stoi(argv[2]) : 50'000;
  const int listeners = argc > 3 ? std::stoi(argv[3]) : 1000;
  const fs::path data_dir = fresh_data_dir("quorvel-wall-bench");
  const auto tokens = seed_members(binary, data_dir, kMembers);
  const auto seed_start = Clock::now();
  seed_wall(data_dir, posts, static_cast<std::int64_t>(std::time(nullptr)));
  std::printf("seeded a wall of %d posts in %.0f ms\n", posts, millis_since(seed_start));

  Server server = start_server(binary, data_dir, {"--max-connections-per-address", "10000"});
  int status = 0;
  try {
    BlockingClient client(server.port);
    const auto profile = client.post("/v1/get", {{"path", "orgs/o1/users/u0"}}, tokens[0]).body;
    const std::string author_name = profile["document"]["data"].value("displayName", "Anonyme");

    constexpr int kRuns = 300;
    std::vector<double> page_ms;
    std::size_t page_bytes = 0;
    for (int i = 0; i < kRuns + 10; ++i) {
      const auto start = Clock::now();
      const auto answer =
          client.post("/v1/query", {{"query", feed_query()}}, tokens[i % tokens.size()]);
      // Taken before the answer is checked, which keeps the check out of the sample.
      const double elapsed = millis_since(start);
      // An error answer has no documents and counts as an empty page, so it stops the bench like a
      // short one.
      if (answer.body.value("documents", json::array()).size() != kPage)
        throw std::runtime_error("first page: " + answer.body.dump().substr(0, 300));
      page_bytes = answer.bytes;
      if (i >= 10) page_ms.push_back(elapsed);  // ten warm-up runs
    }
    const auto page = percentiles_of(page_ms);
    std::printf(
        "feed's first page (newest %d of %d posts, %zu bytes), %d runs: p50 %.2f ms, p99 %.2f ms "
        "(target 50 ms)\n",
        kPage, posts, page_bytes, kRuns, page.p50_ms, page.p99_ms);

    // Runs before the floor, which sends frames of the snapshot size seen here from one thread per
    // lane.
    const auto fan_out = measure_fan_out(server.port, tokens, listeners, author_name);
    const int lanes = static_cast<int>(quorvel::net::default_lane_count());
    const auto floor = measure_loopback_floor(listeners, fan_out.snapshot_bytes, lanes, kNewPosts);
    std::printf(
        "new post -> feed snapshot at %d listeners: p50 %.2f ms, p99 %.2f ms (%zu samples, "
        "%zu-byte frames)\n",
        listeners, fan_out.delivered.p50_ms, fan_out.delivered.p99_ms, fan_out.samples,
        fan_out.snapshot_bytes);
    // A floor of zero prints a ratio of 0 instead of dividing by it.
    std::printf(
        "  same fan-out with no server (%d frames sent from %d threads): p50 %.2f ms, p99 %.2f ms"
        "; ratio at p99 %.2f (target at most 2)\n",
        listeners, lanes, floor.p50_ms, floor.p99_ms,
        floor.p99_ms > 0 ? fan_out.delivered.p99_ms / floor.p99_ms : 0.0);
    // Read while the server process is still there; KiB divided by 1024 gives MiB.
    std::printf("server peak RSS: %.1f MiB\n", peak_rss_kib(server.pid) / 1024.0);
  } catch (const std::exception& error) {
    std::cerr << "wall bench failed: " << error.what() << "\n";
    status = 1;
  }
  stop_server(server);
  fs::remove_all(data_dir);
  return status;
}
