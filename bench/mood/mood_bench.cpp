// Flash moods and the Pulse at organisation scale.
//
// 1. Answers: N members (5,000 by default) answer one flash mood through the real server, from
//    64 keep-alive connections: spread evenly over 50 seconds (members answering within a
//    minute), then, on a second poll, all at once as fast as they can. Every answer must be
//    acknowledged,
//    the poll's counters exact once the backend has counted them, each member paid 20 coins once.
//    Prints the time for all answers, the answer latency (p50, p99, max, measured at the client
//    over loopback, so an upper bound of the server's time) and the time until the counters are
//    complete.
// 2. Pulse: N members with a year of ledger history each (check-ins, flash answers, gifts,
//    events), then the nightly job for the whole organisation, timed, run twice (the second run
//    the same day rewrites the same snapshots).
#include "admin/platform.h"
#include "auth/id_token.h"
#include "bench_server.h"
#include "blocking_client.h"
#include "common/clock.h"
#include "domains/mood/pulse_job.h"
#include "elapsed.h"
#include "percentiles.h"
#include "store/store.h"
#include "support/documents.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
using quorvel::functions::create_write;
using quorvel::functions::timestamp_value;

namespace {

constexpr int kConnections = 64;
constexpr std::chrono::milliseconds kPacedSpread{50'000};
constexpr std::int64_t kDay = 86400;
// Member i answers with entry i % 3. The expected counters in run_answers rest on this order: yes
// takes the first leftover member, no the second.
const char* const kAnswers[] = {"yes", "no", "no_opinion"};

// Groups document writes into commits of 500. Nothing is committed on destruction, so whoever adds
// writes must call flush() last or lose the final partial group. With 5,000 members run_answers
// adds 5,004 writes (organisation, service, manager, profiles, poll): ten full commits, then one
// of 4.
class Writer {
 public:
  explicit Writer(quorvel::store::Store& store) : documents_(store) {}
  void add(json write) {
    writes_.push_back(std::move(write));
    if (writes_.size() == 500) flush();
  }
  void flush() {
    if (writes_.empty()) return;
    // A failed commit throws, so a seeding error ends the run instead of leaving a smaller
    // organisation to be measured.
    if (auto done = documents_.commit(writes_); !done.ok())
      throw std::runtime_error(done.message());
    writes_ = json::array();
  }

 private:
  quorvel::functions::Documents documents_;
  json writes_ = json::array();
};

json profile(int i) {
  const std::string uid = "u" + std::to_string(i);
  return {{"id", uid},
          {"orgId", "o1"},
          {"displayName", "Membre " + std::to_string(i)},
          {"role", "member"},
          {"primaryServiceId", "s1"},
          {"serviceIds", {"s1"}},
          {"isActive", true},
          {"dovoVodir", 0}};
}

// Creates organisation o1 with one service, its manager m0 and members u0 to u(members - 1). m0
// stands outside the measured count: it is named as the poll's creator but gives no answer. The
// last writes may still wait in the writer when this returns.
void seed_organisation(Writer& writer, int members) {
  writer.add(create_write("orgs/o1", {{"name", "Bench"}}));
  writer.add(create_write("orgs/o1/services/s1", {{"name", "Service"}, {"parentId", nullptr}}));
  writer.add(create_write("orgs/o1/users/m0", {{"displayName", "Manager"}, {"role", "manager"}}));
  for (int i = 0; i < members; ++i)
    writer.add(create_write("orgs/o1/users/u" + std::to_string(i), profile(i)));
}

// ---- 1. answers -------------------------------------------------------------------------------

int run_answers(const std::string& binary, int members, bool paced) {
  // The order of the steps matters because this process opens the store and the platform on the
  // server's own folder: both are let go before the server starts, and the store is opened again
  // only once the server has stopped.
  const fs::path dir = fresh_data_dir("quorvel-mood-bench");
  const std::int64_t now = quorvel::epoch_seconds();
  {
    auto store = quorvel::store::open_sqlite_store({dir});
    if (!store.ok()) throw std::runtime_error(store.status().message());
    Writer writer(**store);
    seed_organisation(writer, members);
    // The poll as the backend leaves it after creation.
    writer.add(create_write("orgs/o1/zerezuzors/p1", {{"orgId", "o1"},
                                                      {"createdBy", "m0"},
                                                      {"createdByName", "Manager"},
                                                      {"question", "Question flash ?"},
                                                      {"questionType", "yes_no"},
                                                      {"audienceType", "organization"},
                                                      {"audienceServiceIds", json::array()},
                                                      {"targetCount", members},
                                                      {"responseCount", 0},
                                                      {"yesCount", 0},
                                                      {"noCount", 0},
                                                      {"noOpinionCount", 0},
                                                      {"isAnonymized", false},
                                                      {"status", "active"},
                                                      {"expiresAt", timestamp_value(now + 3600)},
                                                      {"createdAt", timestamp_value(now)},
                                                      {"updatedAt", timestamp_value(now)}}));
    writer.flush();
    (*store)->close();
  }
  std::vector<std::string> tokens(static_cast<std::size_t>(members));
  {
    auto platform = quorvel::admin::Platform::open(
        quorvel::admin::PlatformSettings::from_environment(dir.string()));
    if (!platform.ok()) throw std::runtime_error(platform.status().message());
    // Tokens are minted before the clock starts, one per member, so that minting stays out of the
    // latencies and each answer is sent under its member's own identity.
    for (int i = 0; i < members; ++i) {
      quorvel::auth::TokenSubject subject{"u" + std::to_string(i), "", {{"orgId", "o1"}}, 0};
      tokens[static_cast<std::size_t>(i)] =
          platform.value()->signer().mint(subject, quorvel::epoch_seconds());
    }
  }
  Server server = start_server(binary, dir);

  // Sized up front: each client thread writes only the slots of the indices it drew, so this
  // vector needs no lock, unlike errors, which grows.
  std::vector<double> latencies(static_cast<std::size_t>(members));
  std::atomic<int> next{0};
  std::atomic<int> acknowledged{0};
  std::mutex errors_mutex;
  std::vector<std::string> errors;
  const auto start = Clock::now();
  std::vector<std::thread> clients;
  clients.reserve(kConnections);
  for (int c = 0; c < kConnections; ++c) {
    clients.emplace_back([&] {
      BlockingClient connection(server.port);
      // next++ hands each member to exactly one connection, whichever is free first. After the
      // last member, every connection draws one index past the end and leaves.
      for (int i = next++; i < members; i = next++) {
        // Due times count from the common start, not from the previous answer: with 5,000 members,
        // member 1 is due at 10 ms and member 2,500 at 25 s. A connection that is late finds its
        // time past and sends at once.
        if (paced) std::this_thread::sleep_until(start + kPacedSpread * i / members);
        const std::string uid = "u" + std::to_string(i);
        const json write = {{"op", "set"},
                            {"path", "orgs/o1/zerezuzors/p1/responses/" + uid},
                            {"data",
                             {{"uid", uid},
                              {"answer", kAnswers[i % 3]},
                              {"serviceId", "s1"},
                              {"respondedAt", {{"$serverTimestamp", true}}}}}};
        const auto sent = Clock::now();
        const auto [status, answer, bytes] = connection.post("/v1/commit", {{"writes", {write}}},
                                                             tokens[static_cast<std::size_t>(i)]);
        // Refused answers are timed too, so the percentiles cover every member.
        latencies[static_cast<std::size_t>(i)] = millis_since(sent);
        if (status == 200) {
          ++acknowledged;
        } else {
          const std::lock_guard lock(errors_mutex);
          errors.push_back(uid + ": " + answer.dump());
        }
      }
    });
  }
  for (auto& client : clients) client.join();
  const double answers_ms = millis_since(start);

  // Until the backend has counted every answer.
  BlockingClient reader(server.port);
  json poll;
  double counted_ms = 0;
  // Polls with pauses of 100 ms, two minutes of them at most. The target is the acknowledged
  // count, not members, so refused answers do not hold the loop until it runs out.
  for (int i = 0; i < 1200; ++i) {
    poll = reader.post("/v1/get", {{"path", "orgs/o1/zerezuzors/p1"}}, tokens[0])
               .body["document"]["data"];
    if (poll.value("responseCount", 0) >= acknowledged.load()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Counted from the start of the load, so it includes the time of the answers themselves and can
  // be late by one polling pause.
  counted_ms = millis_since(start);
  stop_server(server);

  // Every member paid once.
  int paid = 0;
  int ledgers = 0;
  {
    auto store = quorvel::store::open_sqlite_store({dir});
    quorvel::functions::Documents documents(**store);
    for (int i = 0; i < members; ++i) {
      const std::string uid = "u" + std::to_string(i);
      auto wallet = documents.get("orgs/o1/wallets/" + uid);
      // The seed creates no wallet, so a balance of exactly 20 means one payment: a member paid
      // twice holds 40 and is not counted. The ledger total is a second check, as it must equal
      // the number of members.
      if (wallet.ok() && wallet.value() && wallet.value()->value("balance", 0) == 20) ++paid;
      auto entries = documents.list("orgs/o1/users/" + uid + "/ledger");
      if (entries.ok()) ledgers += static_cast<int>(entries.value().size());
    }
    (*store)->close();
  }
  fs::remove_all(dir);

  const auto p = percentiles_of(latencies);
  // With 5,000 members the share is 1,666 and the remainder of 2 goes to yes and no: 1,667, 1,667
  // and 1,666.
  const int expected_each = members / 3;
  const bool exact = poll.value("responseCount", 0) == members &&
                     poll.value("yesCount", 0) == expected_each + (members % 3 > 0 ? 1 : 0) &&
                     poll.value("noCount", 0) == expected_each + (members % 3 > 1 ? 1 : 0) &&
                     poll.value("noOpinionCount", 0) == expected_each;
  std::printf("flash answers, %s: %d members, %d connections\n",
              paced ? "spread over 50 s" : "all at once", members, kConnections);
  std::printf("  acknowledged          %d / %d (%zu refused)\n", acknowledged.load(), members,
              errors.size());
  std::printf("  all answers in        %.1f s\n", answers_ms / 1000);
  std::printf("  answer latency        p50 %.1f ms   p99 %.1f ms   max %.1f ms\n", p.p50_ms,
              p.p99_ms, p.max_ms);
  std::printf("  counted by            %.1f s after the first answer\n", counted_ms / 1000);
  std::printf("  counters              responses %d, yes %d, no %d, no opinion %d: %s\n",
              poll.value("responseCount", 0), poll.value("yesCount", 0), poll.value("noCount", 0),
              poll.value("noOpinionCount", 0), exact ? "exact" : "WRONG");
  std::printf("  paid 20 coins once    %d members, %d ledger entries\n", paid, ledgers);
  for (std::size_t i = 0; i < std::min<std::size_t>(errors.size(), 5); ++i)
    std::printf("  refused: %s\n", errors[i].c_str());
  return exact && errors.empty() && paid == members && ledgers == members ? 0 : 1;
}

// ---- 2. Pulse ---------------------------------------------------------------------------------

int run_pulse(int members) {
  const fs::path dir = fresh_data_dir("quorvel-pulse-bench");
  // Three o'clock UTC today, whatever the hour of the bench: a clock at 1,000,000 s becomes 11 ×
  // 86,400 + 10,800 = 961,200. Both nightly runs, at now + 1 and now + 2, therefore fall on the
  // same day.
  const std::int64_t now = (quorvel::epoch_seconds() / kDay) * kDay + (std::int64_t{3} * 3600);
  auto store = quorvel::store::open_sqlite_store({dir});
  if (!store.ok()) throw std::runtime_error(store.status().message());
  const auto seeding = Clock::now();
  std::size_t entries = 0;
  {
    Writer writer(**store);
    seed_organisation(writer, members);
    for (int i = 0; i < members; ++i) {
      const std::string ledger = "orgs/o1/users/u" + std::to_string(i) + "/ledger/";
      // A year: a check-in most weeks, flash answers, gifts given and events, varying by member.
      for (int day = 0; day < 365; ++day) {
        // Day 0 falls between 01:54 and 02:00 UTC today and each further day exactly 24 hours
        // earlier, so every entry lies before now.
        const std::int64_t at = now - (day * kDay) - 3600 - (std::int64_t{i % 7} * 60);
        // The id joins the kind and the day, and a day adds at most one entry of each kind, so no
        // two creates in a ledger share a path.
        const auto entry = [&](const char* key, const char* type, const char* source, int amount) {
          writer.add(create_write(ledger + key + std::to_string(day),
                                  {{"type", type},
                                   {"source", source},
                                   {"amount", amount},
                                   {"createdAt", timestamp_value(at)}}));
          ++entries;
        };
        // A check-in comes on one day in seven, chosen by i % 7, with one week in nine left out.
        // The other kinds come every 4th, 11th and 17th day, shifted by member. For u1 this gives
        // 47 check-ins, 91 flash answers, 33 gifts and 21 events: 192 entries.
        if (day % 7 == i % 7 && (day / 7 + i) % 9 != 0) entry("checkin_", "earn", "checkin", 80);
        if ((day + i) % 4 == 0) entry("zerezuzor_", "earn", "zerezuzor", 20);
        if ((day * 3 + i) % 11 == 0) entry("gift_", "transfer_out", "gift", 10);
        if ((day + 2 * i) % 17 == 0) entry("event_", "earn", "event_reward", 10);
      }
    }
    writer.flush();
  }
  const double seeding_s = millis_since(seeding) / 1000;
  std::printf("pulse: %d members, %zu ledger entries over a year (seeded in %.1f s)\n", members,
              entries, seeding_s);
  // The run number also moves the clock by one second, so the two calls differ in time but not in
  // day.
  for (int run = 1; run <= 2; ++run) {
    const auto start = Clock::now();
    auto written = quorvel::functions::mood::compute_organisation_pulse(**store, "o1", now + run);
    const double seconds = millis_since(start) / 1000;
    if (!written.ok()) throw std::runtime_error(written.status().message());
    std::printf("  nightly run %d          %.1f s, %d snapshots\n", run, seconds, written.value());
  }
  quorvel::functions::Documents documents(**store);
  auto sample = documents.get("orgs/o1/users/u1/engagement/current");
  if (sample.ok() && sample.value()) {
    std::printf("  member u1              score %s, level %s\n",
                sample.value()->value("moodScore", json()).dump().c_str(),
                sample.value()->value("level", std::string()).c_str());
  }
  (*store)->close();
  // The store object goes before its folder is deleted.
  store->reset();
  fs::remove_all(dir);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: mood_bench <quorvel-server> [members] [answers|pulse|both]\n";
    return 2;
  }
  const std::string binary = argv[1];
  const int members = argc > 2 ? std::stoi(argv[2]) : 5000;
  const std::string which = argc > 3 ? argv[3] : "both";
  int status = 0;
  // Only the exact words pulse and answers leave a part out; any other third argument runs both.
  // The paced run and the burst each get a fresh folder and server, and one failing run is enough
  // for a non-zero status.
  if (which != "pulse") {
    status |= run_answers(binary, members, true);
    status |= run_answers(binary, members, false);
  }
  if (which != "answers") status |= run_pulse(members);
  return status;
}
