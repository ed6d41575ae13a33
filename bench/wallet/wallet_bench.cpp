// The wallet and the leaderboards at scale. An organisation of N members (5,000 by default) with a
// ledger of 100,000 entries this month (one member holds 20,000 of them, the others share the
// rest), seeded straight into the store with the scores the ledger trigger computes. Then,
// against the real server:
// - the wallet page's first answers: the wallet and the newest 25 entries of the 20,000;
// - the month's leaderboard of N members (one document, as the ranking panel reads it);
// - a member's check-in, credited by the server, until a listener of the leaderboard receives the
//   document with the member's new score (check-in commit → reward → score → rewrite → listener).
#include "bench_server.h"
#include "blocking_client.h"
#include "domains/rewards/leaderboard_boards.h"
#include "domains/rewards/leaderboard_scores.h"
#include "domains/rewards/month.h"
#include "elapsed.h"
#include "percentiles.h"
#include "rules/iso_week.h"
#include "store/store.h"
#include "support/documents.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Seeds an organisation's ledgers, wallets and scores, then starts the server on that directory
// and times three things in turn. The wallet page and the leaderboard are plain repeated requests
// whose first five runs are dropped. For the update, a websocket listens to the leaderboard
// document while a second client commits one check-in at a time, and the wait ends when the
// member's score has risen in a received snapshot. The last snapshot is carried from one check-in
// to the next as the starting point. The current time is read once, so the month, the board's path
// and the check-in week agree.
constexpr int kLedgerEntries = 100'000;
constexpr int kHeavyMemberEntries = 20'000;
constexpr int kFirstPage = 25;
// Each update uses up one member, since a member's check-in for the week can be created once. With
// the warm-ups that takes m1 to m105.
constexpr int kUpdates = 100;
// The first check-ins after the start also meet the server's start-up work (the rankings read in
// full once): not sampled, as the reads' first runs.
constexpr int kWarmUpUpdates = 5;
constexpr std::int64_t kDay = 86400;

std::string uid_of(int i) { return "m" + std::to_string(i); }

// Profiles, wallets and ledgers that agree (balance = sum of the entries), 500 writes a commit;
// then each member's score as the ledger trigger computes it, and the month's documents.
void seed_store(const fs::path& data_dir, int members, const std::string& month_key,
                std::int64_t month_start, std::int64_t now) {
  auto store = quorvel::store::open_sqlite_store({data_dir});
  if (!store.ok()) throw std::runtime_error(store.status().message());
  quorvel::functions::Documents documents(**store);
  json writes = json::array();
  // Commits what has gathered and starts a new array. An empty array is skipped, so calling it
  // again at the end is harmless.
  const auto flush = [&] {
    if (writes.empty()) return;
    if (auto done = documents.commit(writes); !done.ok()) throw std::runtime_error(done.message());
    writes = json::array();
  };
  const auto add = [&](json write) {
    writes.push_back(std::move(write));
    if (writes.size() == 500) flush();
  };
  // The 40 services that profiles and check-ins refer to as member number modulo 40: m41 belongs
  // to s1.
  for (int s = 0; s < 40; ++s) {
    add(quorvel::functions::set_write(
        "orgs/o1/services/s" + std::to_string(s),
        {{"name", "Service " + std::to_string(s)}, {"parentId", nullptr}}));
  }
  // With 5,000 members, 80,000 entries over 4,999 members give 16 each, the remainder being
  // dropped. At least two members are needed, or this divides by zero.
  const int light_entries = (kLedgerEntries - kHeavyMemberEntries) / (members - 1);
  const char* sources[] = {"checkin", "zerezuzor", "event_reward", "quiz_win", "quiz_entry"};
  // The seconds from the month's start to a minute before now. The lower bound of 1 keeps the
  // modulo below valid in the month's first minute.
  const std::int64_t span = std::max<std::int64_t>(now - month_start - 60, 1);
  // Member m0 is the one with the 20,000 entries, and the one whose wallet page main reads.
  for (int i = 0; i < members; ++i) {
    const std::string uid = uid_of(i);
    const int entries = i == 0 ? kHeavyMemberEntries : light_entries;
    std::int64_t balance = 0;
    for (int e = 0; e < entries; ++e) {
      // The source rotates with member and entry, so one entry in five is a quiz_entry, the sole
      // debit. For m1 that is e3, then e8.
      const char* source = sources[(i + e) % 5];
      const bool debit = std::string(source) == "quiz_entry";
      // Debits are 5 and credits run from 10 to 79: entry 1 of m2 earns 10 + 15 = 25.
      const std::int64_t amount = debit ? 5 : 10 + (i * 7 + e) % 70;
      // A debit the balance cannot cover is left out, so the running balance never goes negative.
      // Entry 0 of m4 is such a debit on an empty wallet: its ledger starts at e1, and the total
      // stays a little under the nominal count.
      if (debit && balance < amount) continue;
      balance += debit ? -amount : amount;
      // Times step by 7919 seconds and wrap within the span, so entry numbers do not follow time
      // order. With a span of 1,000,000, entry 200 of m0 falls at second 583,800.
      add(quorvel::functions::create_write(
          "orgs/o1/users/" + uid + "/ledger/e" + std::to_string(e),
          {{"type", debit ? "spend" : "earn"},
           {"source", source},
           {"amount", amount},
           {"description", "Mouvement " + std::to_string(e)},
           {"createdAt", quorvel::functions::timestamp_value(
                             month_start + (static_cast<std::int64_t>(e) * 7919 + i) % span)}}));
    }
    // Written after the entries because the balance is known only then. The profile's dovoVodir
    // and the wallet below take the same figure.
    add(quorvel::functions::create_write(
        "orgs/o1/users/" + uid, {{"id", uid},
                                 {"orgId", "o1"},
                                 {"email", uid + "@bench.example"},
                                 {"displayName", "Membre " + std::to_string(i)},
                                 {"photoURL", nullptr},
                                 {"role", "member"},
                                 {"primaryServiceId", "s" + std::to_string(i % 40)},
                                 {"serviceIds", json::array({"s" + std::to_string(i % 40)})},
                                 {"isActive", true},
                                 {"dovoVodir", balance}}));
    add(quorvel::functions::create_write("orgs/o1/wallets/" + uid,
                                         {{"balance", balance}, {"pendingCelebration", nullptr}}));
  }
  // The last partial group must be in the store before the scores are computed from it.
  flush();
  // Dereferenced unchecked: the key has to be one parse_month accepts, here the key of month_of in
  // main.
  const auto month = *quorvel::functions::rewards::parse_month(month_key);
  for (int i = 0; i < members; ++i) {
    if (auto done =
            quorvel::functions::rewards::refresh_member_score(**store, "o1", uid_of(i), month);
        !done.ok()) {
      throw std::runtime_error(done.message());
    }
  }
  // Rebuilt once, after the last member's score is refreshed, and not after each of them. The
  // store is then closed, ahead of the server's start.
  if (auto done = quorvel::functions::rewards::rebuild_month(**store, "o1", month_key);
      !done.ok()) {
    throw std::runtime_error(done.message());
  }
  (*store)->close();
}

// Builds the commit's write for one member's check-in of the week that holds now. The id joins
// member and week, and the precondition asks that it not exist yet, so a second check-in by the
// same member in that week would be refused.
json checkin_write(int member, std::int64_t now) {
  const std::string uid = uid_of(member);
  // Whole days since the epoch go in; for weekStart, the Monday comes back as a day number and is
  // multiplied into seconds again.
  const auto week = quorvel::rules::iso_week_of_day(now / kDay);
  const std::string id = uid + "_" + week.key();
  return {
      {"op", "set"},
      {"path", "orgs/o1/checkins/" + id},
      {"precondition", {{"exists", false}}},
      {"data",
       {{"id", id},
        {"orgId", "o1"},
        {"userId", uid},
        {"weekKey", week.key()},
        {"year", week.year},
        {"week", week.week},
        {"weekStart", quorvel::functions::timestamp_value(quorvel::rules::monday_of(week) * kDay)},
        {"submittedAt", {{"$serverTimestamp", true}}},
        {"status", "working"},
        {"serviceId", "s" + std::to_string(member % 40)},
        {"version", 1},
        {"answers",
         {{"charge", 4},
          {"collaboration", 4},
          {"management", 4},
          {"engagement", 4},
          {"clarteAutonomie", 4}}},
        {"score", 4}}}};
}

// The member's activity score in a leaderboard snapshot; -1 when not listed.
double score_in(const json& message, const std::string& uid) {
  // Expects a snapshot that carries the document, and scans the members in order. One listed
  // without an activityScore counts as 0, which differs from the -1 of one not listed.
  const auto& individual = message["document"]["data"]["individual"];
  for (const auto& entry : individual) {
    if (entry.value("uid", "") == uid) return entry.value("activityScore", 0.0);
  }
  return -1;
}

// The timings of one measurement in milliseconds. The size is filled in for the leaderboard and
// stays 0 for the others.
struct Sampled {
  std::vector<double> samples;
  std::size_t bytes = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: wallet_bench <quorvel-server> [members] [runs]\n";
    return 2;
  }
  const std::string binary = argv[1];
  const int members = argc > 2 ? std::stoi(argv[2]) : 5000;
  const int runs = argc > 3 ? std::stoi(argv[3]) : 200;
  const fs::path data_dir = fresh_data_dir("quorvel-wallet-bench");
  // The organisation is created before the store is filled with its members, and the server starts
  // after both.
  create_bench_org(binary, data_dir);

  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  const auto month = quorvel::functions::rewards::month_of(now);
  const auto seed_start = Clock::now();
  seed_store(data_dir, members, month.key, month.start, now);
  std::printf(
      "seeded %d members, a ledger of about %d entries (%d for one member) and the month's "
      "scores in %.0f ms\n",
      members, kLedgerEntries, kHeavyMemberEntries, millis_since(seed_start));

  std::vector<std::string> tokens;
  tokens.reserve(kUpdates + kWarmUpUpdates + 1);
  // The bound is inclusive: 106 tokens, for m0 who reads and listens, and for m1 to m105 who check
  // in. A token's index is its member's number.
  for (int i = 0; i <= kUpdates + kWarmUpUpdates; ++i)
    tokens.push_back(mint_token(binary, data_dir, uid_of(i)));

  Server server = start_server(binary, data_dir);
  int status = 0;
  const std::string board = "orgs/o1/leaderboards/monthly_" + month.key;
  try {
    BlockingClient client(server.port);
    // The wallet page's first answers for the member with 20,000 entries.
    Sampled wallet_page;
    // One sample covers both requests, sent one after the other, so it is the sum of two round
    // trips.
    for (int i = 0; i < runs + 5; ++i) {
      const auto start = Clock::now();
      auto wallet = client.post("/v1/get", {{"path", "orgs/o1/wallets/m0"}}, tokens[0]).body;
      auto page = client
                      .post("/v1/query",
                            {{"query",
                              {{"collection", "orgs/o1/users/m0/ledger"},
                               {"orderBy", {{{"field", {"createdAt"}}, {"direction", "desc"}}}},
                               {"limit", kFirstPage}}}},
                            tokens[0])
                      .body;
      const double elapsed = millis_since(start);
      // Both answers must be complete: a full page of 25 entries and a wallet document. Otherwise
      // the bench stops instead of timing errors.
      if (page.value("documents", json::array()).size() != kFirstPage ||
          !wallet.contains("document")) {
        throw std::runtime_error("wallet page: " + page.dump().substr(0, 300));
      }
      if (i >= 5) wallet_page.samples.push_back(elapsed);  // five warm-up runs
    }
    const auto wallet_figures = percentiles_of(wallet_page.samples);
    std::printf(
        "wallet page (wallet + newest %d of %d entries), %d runs: p50 %.2f ms, p99 %.2f ms "
        "(target 50 ms)\n",
        kFirstPage, kHeavyMemberEntries, runs, wallet_figures.p50_ms, wallet_figures.p99_ms);

    Sampled leaderboard;
    std::size_t listed = 0;
    for (int i = 0; i < runs + 5; ++i) {
      // Timed until the whole answer has arrived; reading it is the listener's business.
      const auto start = Clock::now();
      const auto raw = client.post_raw("/v1/get", {{"path", board}}, tokens[0]);
      const double elapsed = millis_since(start);
      // Parsed after the clock is read. With exceptions turned off, a malformed body yields a
      // discarded value, and indexing it on the next line throws into the handler below.
      const auto answer = json::parse(raw.body, nullptr, false);
      listed = answer["document"]["data"]["individual"].size();
      // Measured once, as the length of the answer written out again as compact JSON, not as bytes
      // on the wire.
      if (i == 0) leaderboard.bytes = answer.dump().size();
      if (i >= 5) leaderboard.samples.push_back(elapsed);
    }
    const auto board_figures = percentiles_of(leaderboard.samples);
    std::printf(
        "leaderboard of %zu members (%.2f MiB), %d runs: p50 %.2f ms, p99 %.2f ms (target 50 ms)\n",
        listed, static_cast<double>(leaderboard.bytes) / (1024.0 * 1024.0), runs,
        board_figures.p50_ms, board_figures.p99_ms);

    // A listener of the leaderboard, then one check-in at a time.
    asio::io_context io;
    asio::ip::tcp::resolver resolver(io);
    websocket::stream<asio::ip::tcp::socket> ws(io);
    asio::connect(ws.next_layer(), resolver.resolve("127.0.0.1", std::to_string(server.port)));
    // The board arrives as a single message that grows with the number of members, so the limit is
    // raised above Beast's default of 16 MiB.
    ws.read_message_max(std::size_t{64} * 1024 * 1024);
    ws.handshake("127.0.0.1", "/v1/listen");
    const auto send = [&](const json& message) { ws.write(asio::buffer(message.dump())); };
    // The next message, and when it had fully arrived (before it is parsed).
    Clock::time_point arrived;
    const auto next = [&] {
      beast::flat_buffer buffer;
      ws.read(buffer);
      arrived = Clock::now();
      return json::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
    };
    send({{"type", "auth"}, {"token", tokens[0]}});
    send({{"type", "listen"}, {"targetId", 1}, {"document", board}});
    json snapshot;
    // Passes over whatever comes before the first snapshot, such as the answer to auth. That
    // snapshot gives the score from which the first check-in is judged.
    do {
      snapshot = next();
    } while (snapshot.value("type", "") != "snapshot");

    Sampled updates;
    BlockingClient writer(server.port);
    // Starts at 1, as m0 is the listener, and stops at the last seeded member: with 50 members it
    // ends at m49 and leaves 44 samples.
    for (int i = 1; i <= kUpdates + kWarmUpUpdates && i <= members - 1; ++i) {
      const std::string uid = uid_of(i);
      // Taken from the latest snapshot received, before the check-in is sent.
      const double before = score_in(snapshot, uid);
      const auto start = Clock::now();
      // The listener's socket is read after this answer has come back, so a sample is never
      // shorter than the commit's round trip.
      auto answer =
          writer.post("/v1/commit", {{"writes", {checkin_write(i, now)}}}, tokens[i]).body;
      if (!answer.contains("writeResults")) throw std::runtime_error("check-in: " + answer.dump());
      for (;;) {
        snapshot = next();
        // Other messages, and snapshots that do not show the gain yet, are passed over. From a
        // score of 210, the wait goes on until the member has 290 or more.
        if (snapshot.value("type", "") == "snapshot" && score_in(snapshot, uid) >= before + 80)
          break;
      }
      if (i > kWarmUpUpdates) {
        // Uses the moment the matching message had been read, so parsing it and searching it for
        // the member are not counted.
        updates.samples.push_back(
            std::chrono::duration<double, std::milli>(arrived - start).count());
      }
    }
    const auto update_figures = percentiles_of(updates.samples);
    std::printf(
        "leaderboard update after a check-in's coins reaching a listener, %zu check-ins: "
        "p50 %.1f ms, p99 %.1f ms (target 100 ms)\n",
        updates.samples.size(), update_figures.p50_ms, update_figures.p99_ms);
  } catch (const std::exception& error) {
    std::cerr << "wallet bench failed: " << error.what() << "\n";
    status = 1;
  }
  // The server is stopped before its directory is deleted, after a failure too.
  stop_server(server);
  fs::remove_all(data_dir);
  return status;
}
