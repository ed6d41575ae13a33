// The coin invariant under a storm of peer gifts and cagnotte contributions, each request sent up
// to three times, with the server killed (SIGKILL) half-way and restarted. Afterwards every gift
// is completed with both ledger entries or failed with none, each pot's total is the sum of its
// contributions and was paid out once, every member's books hold (wallet = profile = ledger sum
// ≥ 0) and no coin was created or lost.
#include "people/admin_cli.h"
#include "people/http_json.h"
#include "rewards/wallet_books.h"
#include "store/store.h"
#include "support/documents.h"
#include "support/server_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

namespace quorvel::testing {
namespace {

using nlohmann::json;

// Drawing senders from ten members makes it common for one member to appear in several clients at
// the same time, so their spending competes for one balance.
constexpr int kMembers = 10;
// Four clients of 40 rounds give at most 160 rounds. The kill point and the minimum of completed
// gifts are both computed from this product, so changing either constant moves them too.
constexpr int kClients = 4;
constexpr int kRequestsPerClient = 40;
// Small next to the amounts drawn below (gifts of 1 to 40, contributions of 1 to 30): two gifts of
// 40 already exceed an untouched balance of 60, so running out of coins is part of the storm.
constexpr std::int64_t kStartingCoins = 60;

std::string member(int i) { return "m" + std::to_string(i); }

// The status starts as "pending", which is what the settling loop later queries for, and createdAt
// is a marker for the server to fill in rather than a time from this process.
json gift(const std::string& sender, const std::string& receiver, std::int64_t amount) {
  return {{"orgId", "acme"},
          {"senderUid", sender},
          {"receiverUid", receiver},
          {"amount", amount},
          {"message", "Merci !"},
          {"isPublic", true},
          {"status", "pending"},
          {"thanked", false},
          {"thankMessage", nullptr},
          {"thankedAt", nullptr},
          {"isRead", false},
          {"readAt", nullptr},
          {"createdAt", {{"$serverTimestamp", true}}}};
}

// The pot starts as a draft with its total and count at zero, so whatever those two hold at the
// end came from the server handling contributions.
json pot(const std::string& organiser, const std::string& beneficiary) {
  const json now = {{"$timestamp", {{"seconds", std::time(nullptr)}, {"nanoseconds", 0}}}};
  // Seven days (604800 seconds) ahead, so the deadline can't pass during the run and the only send
  // is the explicit one.
  const json later = {
      {"$timestamp",
       {{"seconds", std::time(nullptr) + std::int64_t{7} * 86400}, {"nanoseconds", 0}}}};
  return {{"orgId", "acme"},
          {"organizerUid", organiser},
          {"organizerName", ""},
          {"organizerPhotoURL", nullptr},
          {"beneficiaryUid", beneficiary},
          {"beneficiaryName", ""},
          {"beneficiaryPhotoURL", nullptr},
          {"name", "Pot"},
          {"occasionType", "other"},
          {"introMessage", "Participez !"},
          {"audienceType", "organization"},
          {"audienceServiceIds", json::array()},
          {"audienceUserIds", json::array()},
          {"targetUids", json::array()},
          {"targetCount", 0},
          {"totalAmount", 0},
          {"contributionCount", 0},
          {"status", "draft"},
          {"deadline", later},
          {"reminderSent", false},
          {"sendProcessed", false},
          {"closedAt", nullptr},
          {"sentAt", nullptr},
          {"createdAt", now},
          {"updatedAt", now}};
}

// Sends until some answer comes back (a server restarting answers nothing for a while).
json send_until_answered(std::uint16_t port, const std::string& target, const json& body,
                         const std::string& token) {
  // At most 200 attempts with 100 ms between them, about 20 seconds of waiting plus the requests'
  // own time. An error answer is still an answer and ends the loop.
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (auto answer = send_once(port, target, body, token)) return *answer;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return json::object();
}

struct PotOfTest {
  std::string id;
  std::string organiser;
  std::string beneficiary;
};

// Goes through fixed phases: fund the members, open the pots, run the clients, kill and restart,
// wait for gifts to settle, send the pots, then stop the server and check the store directly. The
// checks compare whole totals, so they are only meaningful once nothing is in flight.
TEST(GiftInvariant, GiftsAndContributionsStormAcrossAKill) {
  ServerProcess server;
  const auto dir = server.data_dir();
  ASSERT_EQ(run_admin(dir, {"org", "create", "--id", "acme", "--name", "Acme"}).exit_code, 0);
  ASSERT_EQ(run_admin(dir, {"member", "add", "--org", "acme", "--uid", "admin", "--email",
                            "admin@acme.fr", "--role", "admin"})
                .exit_code,
            0);
  std::map<std::string, std::string> tokens;
  tokens["admin"] = mint_token(dir, "admin", "acme");
  // Read once and used by every later request, so the test relies on the restarted server
  // listening on the same port.
  const auto port = server.port();
  for (int i = 0; i < kMembers; ++i) {
    ASSERT_EQ(run_admin(dir, {"member", "add", "--org", "acme", "--uid", member(i), "--email",
                              member(i) + "@acme.fr", "--role", "member"})
                  .exit_code,
              0);
    tokens[member(i)] = mint_token(dir, member(i), "acme");
    // The coins are granted through the server by the administrator instead of being written into
    // the store, with a request id of its own for each member.
    const auto credited = post_json(port, "/functions/adjustCoins",
                                    {{"data",
                                      {{"orgId", "acme"},
                                       {"uid", member(i)},
                                       {"amount", kStartingCoins},
                                       {"requestId", "start_" + member(i)}}}},
                                    tokens["admin"]);
    ASSERT_TRUE(credited.contains("result")) << credited;
  }
  // Starting coins of the whole organisation, the administrator's included.
  const std::int64_t total_coins = kStartingCoins * kMembers;
  // Organisers and beneficiaries are four different members, and all four also take part in the
  // storm as ordinary senders.
  const std::vector<PotOfTest> pots = {{"p0", member(0), member(9)}, {"p1", member(1), member(8)}};
  for (const auto& p : pots) {
    const auto created = post_json(port, "/v1/commit",
                                   {{"writes",
                                     {{{"op", "set"},
                                       {"path", "orgs/acme/teamGifts/" + p.id},
                                       {"data", pot(p.organiser, p.beneficiary)},
                                       {"precondition", {{"exists", false}}}}}}},
                                   tokens[p.organiser]);
    ASSERT_FALSE(created.contains("error")) << created;
  }
  for (const auto& p : pots) {
    // The pot is written as a draft and becomes active some time after the commit, so this polls
    // up to 100 times at 50 ms, about five seconds, before contributions begin.
    for (int i = 0; i < 100; ++i) {
      const auto read = post_json(port, "/v1/get", {{"path", "orgs/acme/teamGifts/" + p.id}},
                                  tokens[p.organiser]);
      if (read["document"]["data"].value("status", "") == "active") break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  // Guards the two containers below while clients run; after the joins the main thread reads them
  // without it. The counter is atomic instead because the main thread polls it during the storm.
  std::mutex mutex;
  std::map<std::string, std::string> acknowledged_gifts;  // gift id → sender
  std::set<std::string> gift_senders;
  std::atomic<int> sent = 0;
  std::vector<std::thread> clients;
  clients.reserve(kClients);
  for (int c = 0; c < kClients; ++c) {
    // The client number is copied because the loop variable changes while the thread runs.
    // Everything else is captured by reference and outlives the threads, which are joined before
    // the test reads the results.
    clients.emplace_back([&, c] {
      // Fixed seeds (7 to 10), and no draw depends on an answer, so each client makes the same
      // choices on every run; only the interleaving and the moment of the kill vary.
      std::mt19937 random(static_cast<unsigned>(c + 7));
      for (int r = 0; r < kRequestsPerClient; ++r) {
        const auto from = static_cast<int>(random() % kMembers);
        const auto sender = member(from);
        // Values 0, 1 and 2 out of ten, so about three rounds in ten are contributions and the
        // rest are gifts.
        const bool contributes = random() % 10 < 3;
        std::string target;
        json body;
        // Stays empty for a contribution, which is how the code after the sends tells the two
        // kinds of request apart.
        std::string id;
        if (contributes) {
          const auto& p = pots[random() % pots.size()];
          // A beneficiary doesn't pay into their own pot; the round is dropped without a request,
          // so slightly fewer than 160 rounds send something.
          if (sender == p.beneficiary) continue;
          target = "/functions/contributeToTeamGift";
          body = {{"data",
                   {{"orgId", "acme"},
                    {"teamGiftId", p.id},
                    {"amount", static_cast<std::int64_t>(1 + random() % 30)},
                    {"message", "Pour toi"}}}};
        } else {
          // The offset runs from 1 to 9, so the receiver is never the sender. For member 9 it
          // gives 10 to 18, which wraps to 0 to 8.
          const auto to = static_cast<int>((from + 1 + random() % (kMembers - 1)) % kMembers);
          // Unique per client and round, and shared by the repeats of one request. Once the gift
          // is stored, a repeat meets the "exists: false" precondition instead of filing a second
          // gift.
          id = "g" + std::to_string(c) + "_" + std::to_string(r);
          target = "/v1/commit";
          body = {
              {"writes",
               {{{"op", "set"},
                 {"path", "orgs/acme/gifts/" + id},
                 {"data", gift(sender, member(to), static_cast<std::int64_t>(1 + random() % 40))},
                 {"precondition", {{"exists", false}}}}}}};
        }
        // One to three sends of the identical body, carried on even after a success, so that
        // repeats reach a server that has already handled the request.
        const int sends = 1 + static_cast<int>(random() % 3);
        for (int s = 0; s < sends; ++s) {
          auto answer = send_once(port, target, body, tokens.at(sender));
          ++sent;
          // Without an answer the request may or may not have been applied, so nothing is recorded
          // as acknowledged. The pause uses up one of the sends; the client doesn't wait for the
          // server to return.
          if (!answer) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
          }
          // One good answer is enough. A later repeat that is refused because the gift exists
          // doesn't withdraw the acknowledgement.
          if (!id.empty() && !answer->contains("error")) {
            const std::lock_guard lock(mutex);
            acknowledged_gifts[id] = sender;
          }
        }
        // Recorded even when no send was answered: the gift may have been stored just before the
        // kill, and its sender must then be included in the settling loop.
        if (!id.empty()) {
          const std::lock_guard lock(mutex);
          gift_senders.insert(sender);
        }
      }
    });
  }
  // 160 / 3 is 53 attempts, counted whether answered or not. At about two sends a round, the
  // clients still have most of their work ahead when the kill comes.
  while (sent < kClients * kRequestsPerClient / 3) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // SIGKILL can't be caught, so the process gets no chance to finish work in progress or to shut
  // down in order.
  server.stop(SIGKILL);
  // Longer than the clients' 100 ms pause, so some of their requests meet a dead server.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The restart comes before the joins so that the remaining rounds have a server to talk to;
  // otherwise they would run through their sends unanswered and the second half of the storm would
  // be lost.
  server.restart();
  for (auto& client : clients) client.join();

  // Every gift filed is settled by the triggers (those left by the kill included).
  for (const auto& sender : gift_senders) {
    // Up to 200 polls at 100 ms for each sender, about 20 seconds. Running out isn't reported
    // here: a gift still pending fails the status check further down.
    for (int i = 0; i < 200; ++i) {
      const auto pending =
          post_json(port, "/v1/query",
                    {{"query",
                      {{"collection", "orgs/acme/gifts"},
                       {"where",
                        {{{"field", "senderUid"}, {"op", "=="}, {"value", sender}},
                         {{"field", "status"}, {"op", "=="}, {"value", "pending"}}}}}}},
                    tokens.at(sender));
      // An answer without "documents", such as an error, counts as not settled yet and is polled
      // again.
      if (pending.contains("documents") && pending["documents"].empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  for (const auto& p : pots) {
    // Sent only after every client has been joined, so no contribution is on its way while the
    // pot's total is being paid out.
    const auto answer = send_until_answered(port, "/functions/sendTeamGift",
                                            {{"data", {{"orgId", "acme"}, {"teamGiftId", p.id}}}},
                                            tokens.at(p.organiser));
    EXPECT_FALSE(answer.contains("error")) << answer;
  }
  // An orderly stop this time. The test opens the same store itself next, and the server must no
  // longer be using it.
  server.stop(SIGTERM);

  auto store = store::open_sqlite_store({dir});
  ASSERT_TRUE(store.ok());
  functions::Documents documents(**store);
  std::int64_t coins = 0;
  std::map<std::string, MemberBooks> books;
  for (int i = 0; i < kMembers; ++i) {
    books[member(i)] = expect_wallet_invariant(documents, "acme", member(i));
    coins += books[member(i)].balance;
  }
  // This sum works because both pots have been paid out: coins still held by a pot would be in no
  // member's balance and would show up here as missing.
  EXPECT_EQ(coins, total_coins) << "coins were created or lost";

  const auto gifts = documents.list("orgs/acme/gifts");
  ASSERT_TRUE(gifts.ok());
  int completed = 0;
  for (const auto& g : *gifts) {
    const auto status = g.data["status"].get<std::string>();
    const auto& out = books[g.data["senderUid"].get<std::string>()].entries;
    const auto& in = books[g.data["receiverUid"].get<std::string>()].entries;
    const auto amount = g.data["amount"].get<std::int64_t>();
    if (status == "completed") {
      ++completed;
      // Both entries carry the gift's id as key: a gift of 12 must show -12 for the sender and +12
      // for the receiver. A missing entry reads as 0, which can't match because every amount is at
      // least 1.
      EXPECT_EQ(out.count(g.id) == 1 ? out.at(g.id) : 0, -amount) << g.id;
      EXPECT_EQ(in.count(g.id) == 1 ? in.at(g.id) : 0, amount) << g.id;
    } else {
      // Anything not completed must have failed, so a gift left pending by the kill is caught
      // here.
      EXPECT_EQ(status, "failed") << g.id;
      EXPECT_EQ(out.count(g.id) + in.count(g.id), 0U) << g.id << " moved coins";
    }
  }
  // An acknowledged gift must have survived the kill. Its status doesn't matter here, since a gift
  // may be accepted and fail afterwards.
  for (const auto& [id, sender] : acknowledged_gifts) {
    EXPECT_TRUE(documents.get("orgs/acme/gifts/" + id)->has_value()) << "acknowledged " << id;
  }
  // Requires at least 41 completed gifts, so the checks above can't pass merely because almost
  // nothing went through.
  EXPECT_GT(completed, kClients * kRequestsPerClient / 4);

  for (const auto& p : pots) {
    const auto stored = documents.get("orgs/acme/teamGifts/" + p.id);
    ASSERT_TRUE(stored.ok() && stored->has_value());
    const auto& data = **stored;
    const auto contributions = documents.list("orgs/acme/teamGifts/" + p.id + "/contributions");
    ASSERT_TRUE(contributions.ok());
    std::int64_t sum = 0;
    for (const auto& c : *contributions) {
      const auto amount = c.data["amount"].get<std::int64_t>();
      sum += amount;
      // A contribution's document id is the contributor's uid, so a member has one document per
      // pot, matched by one ledger entry such as "teamgift_p0".
      const auto& entries = books[c.id].entries;
      const auto key = "teamgift_" + p.id;
      EXPECT_EQ(entries.count(key) == 1 ? entries.at(key) : 0, -amount) << c.id << " in " << p.id;
    }
    EXPECT_EQ(data["totalAmount"].get<std::int64_t>(), sum) << p.id;
    EXPECT_EQ(data["contributionCount"].get<std::size_t>(), contributions->size()) << p.id;
    EXPECT_EQ(data["status"], "sent") << p.id;
    const auto& paid = books[p.beneficiary].entries;
    // The payout has a key of its own, apart from the contributions. A pot nobody paid into has a
    // sum of 0, which a missing payout entry also satisfies.
    EXPECT_EQ(paid.count("teamgift_payout_" + p.id) == 1 ? paid.at("teamgift_payout_" + p.id) : 0,
              sum)
        << p.id;
  }
  (*store)->close();
}

}  // namespace
}  // namespace quorvel::testing
