// The coin invariant under concurrency and a crash, over real sockets: several administrators
// credit and debit members at once, each request sent up to three times, members check in
// meanwhile, and the server is killed (SIGKILL) half-way and restarted. Afterwards, for every
// member, wallet balance = profile dovoVodir = sum of their ledger entries, never negative; every
// acknowledged movement is there exactly once, and a movement refused every time is not.
#include "people/admin_cli.h"
#include "people/http_json.h"
#include "rewards/wallet_books.h"
#include "rules/iso_week.h"
#include "store/store.h"
#include "support/documents.h"
#include "support/server_process.h"
#include "support/test_values.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace quorvel::testing {
namespace {

using nlohmann::json;

constexpr int kMembers = 12;
constexpr int kClients = 4;
constexpr int kRequestsPerClient = 60;

std::string member(int i) { return "m" + std::to_string(i); }

// What the clients learnt about one request over all its sends.
struct Outcome {
  std::string uid;
  std::int64_t amount = 0;
  bool acknowledged = false;  // some send answered ok
  bool refused = false;       // some send answered failed-precondition
  bool unanswered = false;    // some send got no answer (the server was down or died)
};

json on_leave_checkin_write(const std::string& uid) {
  const auto week = rules::iso_week_of_day(static_cast<std::int64_t>(std::time(nullptr)) / kDay);
  const std::string id = uid + "_" + week.key();
  return {{"op", "set"},
          {"path", "orgs/acme/checkins/" + id},
          {"precondition", {{"exists", false}}},
          {"data",
           {{"id", id},
            {"orgId", "acme"},
            {"userId", uid},
            {"weekKey", week.key()},
            {"year", week.year},
            {"week", week.week},
            {"weekStart",
             {{"$timestamp", {{"seconds", rules::monday_of(week) * kDay}, {"nanoseconds", 0}}}}},
            {"submittedAt", {{"$serverTimestamp", true}}},
            {"status", "on_leave"},
            {"version", 1}}}};
}

TEST(CoinInvariant, ConcurrentRetriedMovementsAcrossAKill) {
  ServerProcess server;
  const auto dir = server.data_dir();
  ASSERT_EQ(run_admin(dir, {"org", "create", "--id", "acme", "--name", "Acme"}).exit_code, 0);
  std::map<std::string, std::string> tokens;
  for (int i = 0; i < kClients + kMembers; ++i) {
    const bool admin = i < kClients;
    const std::string uid = admin ? "admin" + std::to_string(i) : member(i - kClients);
    ASSERT_EQ(run_admin(dir, {"member", "add", "--org", "acme", "--uid", uid, "--email",
                              uid + "@acme.fr", "--role", admin ? "admin" : "member"})
                  .exit_code,
              0);
    tokens[uid] = mint_token(dir, uid, "acme");
  }
  const auto port = server.port();

  std::mutex mutex;
  std::map<std::string, Outcome> outcomes;
  std::atomic<int> sent = 0;
  std::vector<std::thread> clients;
  clients.reserve(kClients + 1);
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      std::mt19937 random(static_cast<unsigned>(c + 1));
      const auto& token = tokens.at("admin" + std::to_string(c));
      for (int r = 0; r < kRequestsPerClient; ++r) {
        const std::string id = "c" + std::to_string(c) + "_" + std::to_string(r);
        Outcome outcome{member(static_cast<int>(random() % kMembers)), 0};
        // Mostly credits early on, then as many debits as credits: some debits find too little.
        const auto size = static_cast<std::int64_t>(1 + random() % 40);
        outcome.amount = (r < 10 || random() % 2 == 0) ? size : -size;
        const json body = {{"data",
                            {{"orgId", "acme"},
                             {"uid", outcome.uid},
                             {"amount", outcome.amount},
                             {"requestId", id}}}};
        const int sends = 1 + static_cast<int>(random() % 3);
        for (int s = 0; s < sends; ++s) {
          // A send without an answer is sent again (the client's retry), up to three in all.
          auto answer = send_once(port, "/functions/adjustCoins", body, token);
          ++sent;
          if (!answer) {
            outcome.unanswered = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
          }
          const auto code =
              answer->contains("error") ? (*answer)["error"].value("code", "") : std::string("ok");
          if (code == "ok") outcome.acknowledged = true;
          if (code == "failed-precondition") outcome.refused = true;
          if (code != "ok" && code != "failed-precondition") outcome.unanswered = true;
        }
        const std::lock_guard lock(mutex);
        outcomes[id] = outcome;
      }
    });
  }
  // Members check in meanwhile: their reward is credited by a trigger after the commit.
  clients.emplace_back([&] {
    for (int i = 0; i < kMembers; ++i) {
      // Sent again until answered (a refusal of the second send means the first one committed).
      for (int attempt = 0; attempt < 100; ++attempt) {
        auto answer =
            send_once(port, "/v1/commit", {{"writes", {on_leave_checkin_write(member(i))}}},
                      tokens.at(member(i)));
        if (answer) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });

  while (sent < kClients * kRequestsPerClient / 3) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  server.stop(SIGKILL);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  server.restart();
  for (auto& client : clients) client.join();

  // Let the triggers finish (check-in rewards left by the kill included), then read the store.
  for (int i = 0; i < 200; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto probe =
        post_json(port, "/v1/get", {{"path", "orgs/acme/wallets/" + member(kMembers - 1)}},
                  tokens.at(member(kMembers - 1)));
    if (probe.contains("document") && probe["document"].value("exists", false)) break;
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  server.stop(SIGTERM);

  auto store = store::open_sqlite_store({dir});
  ASSERT_TRUE(store.ok());
  functions::Documents documents(**store);
  int acknowledged = 0;
  for (int i = 0; i < kMembers; ++i) {
    const auto uid = member(i);
    const auto books = expect_wallet_invariant(documents, "acme", uid);
    const auto& entries = books.entries;
    EXPECT_EQ(entries.count("checkin_" + uid + "_" +
                            rules::iso_week_of_day(std::time(nullptr) / kDay).key()),
              1U)
        << uid << " lost their check-in reward";
    for (const auto& [id, outcome] : outcomes) {
      if (outcome.uid != uid) continue;
      const auto entry = entries.find("admin_" + id);
      if (outcome.acknowledged) {
        ++acknowledged;
        ASSERT_NE(entry, entries.end()) << "acknowledged " << id << " is missing";
        EXPECT_EQ(entry->second, outcome.amount) << id;
      } else if (outcome.refused && !outcome.unanswered) {
        EXPECT_EQ(entry, entries.end()) << "refused " << id << " moved coins";
      }
    }
  }
  EXPECT_GT(acknowledged, kClients * kRequestsPerClient / 2);
  (*store)->close();
}

}  // namespace
}  // namespace quorvel::testing
