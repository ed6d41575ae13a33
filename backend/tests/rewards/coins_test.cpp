// The coin primitive over a real store: credits, debits, refusals, retries with the same key and
// movements racing on one wallet.
#include "domains/rewards/coins.h"

#include "store/store.h"
#include "store/value_codec.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <thread>

namespace quorvel::functions::rewards {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs move_coins against a SQLite store opened on a fresh directory, then reads the documents
// back to compare them with the result it returned. Each test seeds a profile, and sometimes a
// wallet, with put, builds its request with movement, and checks three places that must agree: the
// profile, the wallet and the ledger. The threaded tests share the one store and only check totals
// after joining.
class CoinsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests running in parallel processes out of each other's
    // directory. Ids get reused, so a leftover directory is removed before the store opens.
    dir_ = fs::temp_directory_path() /
           ("quorvel-coins-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    auto store = store::open_sqlite_store({dir_});
    ASSERT_TRUE(store.ok());
    store_ = std::move(*store);
  }
  void TearDown() override {
    // The store goes first, so that its files are no longer in use when the directory is deleted.
    // The pointer may still be null here if opening failed, which reset accepts.
    store_.reset();
    fs::remove_all(dir_);
  }

  // An assertion that fails in here leaves only this helper: the calling test carries on with the
  // document unwritten.
  void put(const std::string& path, const json& data) {
    store::CommitRequest request;
    request.writes.push_back(*store::decode_write({{"op", "set"}, {"path", path}, {"data", data}}));
    ASSERT_TRUE(store_->commit_and_wait(std::move(request)).ok());
  }

  // Data of a document; null when absent.
  json read(const std::string& path) {
    auto document = store_->get(path);
    if (!document.ok() || !document->exists) return nullptr;
    // Going through the store's encoder gives the JSON form of the values, in which a timestamp is
    // an object with a "$timestamp" key.
    return json::parse(store::encode_map(*document->data));
  }

  // Callers look only at the number of entries, so the order in which the query returns them does
  // not matter.
  std::vector<json> ledger(const std::string& uid = "u1") {
    auto entries =
        store_->query(*store::decode_query({{"collection", "orgs/o1/users/" + uid + "/ledger"}}));
    std::vector<json> out;
    for (const auto& entry : *entries) out.push_back(json::parse(store::encode_map(*entry.data)));
    return out;
  }

  // The balance, after checking that the profile and the wallet agree.
  std::int64_t balance(const std::string& uid = "u1") {
    // Both documents must exist: an absent one reads as null, and looking up a field in a constant
    // null throws. Cases that may leave no wallet therefore use read directly.
    const auto profile = read("orgs/o1/users/" + uid);
    const auto wallet = read("orgs/o1/wallets/" + uid);
    EXPECT_EQ(profile["dovoVodir"], wallet["balance"]);
    return wallet["balance"].get<std::int64_t>();
  }

  // The organisation and member are fixed, so only movements on u1's wallet can be built. The
  // source follows from the type, and the key becomes the id of the ledger entry: key "k" is read
  // back at ledger/k.
  static CoinMovement movement(LedgerType type, std::int64_t amount, const std::string& key,
                               std::optional<Celebration> celebration = std::nullopt) {
    return {.org_id = "o1",
            .uid = "u1",
            .type = type,
            .amount = amount,
            .source = is_credit(type) ? "checkin" : "challenge_entry",
            .description = "Mouvement " + key,
            .idempotency_key = key,
            .celebration = std::move(celebration)};
  }

  fs::path dir_;
  std::unique_ptr<store::Store> store_;
};

TEST_F(CoinsTest, MovementsTable) {
  const json no_pending = nullptr;
  struct Case {
    const char* name;
    json wallet;  // null: no wallet yet (the profile holds dovoVodir 100 in every case)
    CoinMovement movement;
    const char* error;  // expected error code, or "" when the movement goes through
    std::int64_t balance;
    json pending;  // expected pendingCelebration
  };
  const Celebration checkin{"checkin", std::nullopt};
  // Where an announcement is pending, amounts add up and sources are appended in order: 20 from
  // "zerezuzor" plus 80 from "checkin" gives 100 with both names. The debits of 100 and 101 sit on
  // either side of the limit set by a balance of 100. Refused rows must leave the seeded 100 in
  // place.
  const std::vector<Case> cases = {
      {"credit announces it",
       {{"balance", 100}},
       movement(LedgerType::kEarn, 80, "k", checkin),
       "",
       180,
       {{"amount", 80}, {"sources", {"checkin"}}, {"details", nullptr}}},
      {"credit merges into a pending announcement",
       {{"balance", 100},
        {"pendingCelebration", {{"amount", 20}, {"sources", {"zerezuzor"}}, {"details", nullptr}}}},
       movement(LedgerType::kEarn, 80, "k", checkin),
       "",
       180,
       {{"amount", 100}, {"sources", {"zerezuzor", "checkin"}}, {"details", nullptr}}},
      {"captions of both credits are kept",
       {{"balance", 100},
        {"pendingCelebration", {{"amount", 5}, {"sources", {"bonus"}}, {"details", "Bienvenue"}}}},
       movement(LedgerType::kEarn, 10, "k", Celebration{"event_reward", "Apéro"}),
       "",
       110,
       {{"amount", 15}, {"sources", {"bonus", "event_reward"}}, {"details", "Bienvenue + Apéro"}}},
      {"a shown announcement (null) starts afresh",
       {{"balance", 100}, {"pendingCelebration", nullptr}},
       movement(LedgerType::kEarn, 80, "k", checkin),
       "",
       180,
       {{"amount", 80}, {"sources", {"checkin"}}, {"details", nullptr}}},
      {"first credit creates the wallet from the profile", nullptr,
       movement(LedgerType::kEarn, 20, "k"), "", 120, no_pending},
      {"debit", {{"balance", 100}}, movement(LedgerType::kSpend, 30, "k"), "", 70, no_pending},
      {"debit of the whole balance",
       {{"balance", 100}},
       movement(LedgerType::kTransferOut, 100, "k"),
       "",
       0,
       no_pending},
      {"debit beyond the balance",
       {{"balance", 100}},
       movement(LedgerType::kSpend, 101, "k"),
       "failed-precondition",
       100,
       no_pending},
      {"zero amount",
       {{"balance", 100}},
       movement(LedgerType::kEarn, 0, "k"),
       "invalid-argument",
       100,
       no_pending},
      {"negative amount",
       {{"balance", 100}},
       movement(LedgerType::kSpend, -5, "k"),
       "invalid-argument",
       100,
       no_pending},
      {"key that is a path",
       {{"balance", 100}},
       movement(LedgerType::kEarn, 5, "a/b"),
       "invalid-argument",
       100,
       no_pending},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one store, so each starts by putting the profile back to 100.
    put("orgs/o1/users/u1", {{"dovoVodir", 100}, {"pseudo", "Marie"}});
    store::CommitRequest wipe;
    // The ledger entry has to go as well as the wallet. With ledger/k still there, the next row
    // using key "k" would be taken for a retry and move nothing.
    for (const char* path : {"orgs/o1/wallets/u1", "orgs/o1/users/u1/ledger/k"})
      wipe.writes.push_back(*store::decode_write({{"op", "delete"}, {"path", path}}));
    ASSERT_TRUE(store_->commit_and_wait(std::move(wipe)).ok());
    // Without a wallet the movement has to start from the profile's figure: 100 plus a credit of
    // 20 gives 120.
    if (!c.wallet.is_null()) put("orgs/o1/wallets/u1", c.wallet);

    auto result = move_coins(*store_, c.movement);
    if (*c.error != '\0') {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(code_name(result.status().code()), c.error);
      EXPECT_TRUE(ledger().empty());
      EXPECT_EQ(read("orgs/o1/users/u1")["dovoVodir"], 100);
      // Comparing the whole wallet also catches a refusal that touched the announcement.
      if (!c.wallet.is_null()) EXPECT_EQ(read("orgs/o1/wallets/u1"), c.wallet);
      continue;
    }
    ASSERT_TRUE(result.ok()) << result.status().message();
    EXPECT_TRUE(result.value().applied);
    EXPECT_EQ(result.value().balance, c.balance);
    EXPECT_EQ(balance(), c.balance);
    const auto wallet = read("orgs/o1/wallets/u1");
    // The default makes a missing field and an explicit null compare equal, so rows without an
    // announcement accept either.
    EXPECT_EQ(wallet.value("pendingCelebration", json(nullptr)), c.pending);
    const auto entry = read("orgs/o1/users/u1/ledger/k");
    EXPECT_EQ(entry["type"], ledger_type_name(c.movement.type));
    EXPECT_EQ(entry["source"], c.movement.source);
    EXPECT_EQ(entry["amount"], c.movement.amount);
    EXPECT_EQ(entry["description"], c.movement.description);
    EXPECT_TRUE(entry["createdAt"].contains("$timestamp"));
  }
}

TEST_F(CoinsTest, RefusesAMemberWithoutProfileAndWritesNothing) {
  auto result = move_coins(*store_, movement(LedgerType::kEarn, 80, "k"));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(code_name(result.status().code()), "not-found");
  EXPECT_TRUE(read("orgs/o1/wallets/u1").is_null());
  EXPECT_TRUE(read("orgs/o1/users/u1").is_null());
}

// The key alone decides whether a movement was already made. Retries succeed with applied false
// and report the present balance, so callers can repeat a request without treating the repeat as
// an error.
TEST_F(CoinsTest, SameKeyMovesCoinsOnce) {
  put("orgs/o1/users/u1", {{"dovoVodir", 0}});
  const Celebration checkin{"checkin", std::nullopt};
  auto first = move_coins(*store_, movement(LedgerType::kEarn, 80, "checkin_u1_2025-W07", checkin));
  ASSERT_TRUE(first.ok());
  // A retry, even one that (wrongly) describes another amount, finds the key used.
  auto again = move_coins(*store_, movement(LedgerType::kEarn, 80, "checkin_u1_2025-W07", checkin));
  auto other = move_coins(*store_, movement(LedgerType::kEarn, 50, "checkin_u1_2025-W07", checkin));
  for (const auto* retry : {&again, &other}) {
    ASSERT_TRUE(retry->ok());
    EXPECT_FALSE(retry->value().applied);
    EXPECT_EQ(retry->value().balance, 80);
  }
  EXPECT_EQ(balance(), 80);
  EXPECT_EQ(ledger().size(), 1U);
  // A retry must not announce the coins again either: 80, not 160.
  EXPECT_EQ(read("orgs/o1/wallets/u1")["pendingCelebration"]["amount"], 80);

  // A debit retried after the member spent the rest is still not taken twice.
  auto spend = move_coins(*store_, movement(LedgerType::kSpend, 80, "fee"));
  // The balance is 0 by now. Were it checked before the key, this retry would be refused as an
  // overdraft instead of being recognised.
  auto spend_again = move_coins(*store_, movement(LedgerType::kSpend, 80, "fee"));
  ASSERT_TRUE(spend.ok());
  ASSERT_TRUE(spend_again.ok());
  EXPECT_FALSE(spend_again.value().applied);
  EXPECT_EQ(balance(), 0);
}

TEST_F(CoinsTest, ConcurrentMovementsLoseNothing) {
  put("orgs/o1/users/u1", {{"dovoVodir", 0}});
  put("orgs/o1/wallets/u1", {{"balance", 0}});
  constexpr int kThreads = 4;
  constexpr int kCreditsEach = 15;
  std::atomic<int> failures = 0;
  std::vector<std::thread> threads;
  threads.reserve(4);
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing it while the
    // threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCreditsEach; ++i) {
        const auto key = "c" + std::to_string(t) + "_" + std::to_string(i);
        auto result = move_coins(
            *store_, movement(LedgerType::kEarn, t + 1, key, Celebration{"bonus", std::nullopt}));
        if (!result.ok()) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  // Each thread credits its own amount, 1 to 4, fifteen times: 15 * 10 = 150.
  const std::int64_t expected = std::int64_t{kCreditsEach} * (1 + 2 + 3 + 4);
  EXPECT_EQ(balance(), expected);
  EXPECT_EQ(ledger().size(), std::size_t{kThreads} * kCreditsEach);
  const auto pending = read("orgs/o1/wallets/u1")["pendingCelebration"];
  EXPECT_EQ(pending["amount"], expected);
  // Sources are not deduplicated: sixty credits from "bonus" leave sixty entries.
  EXPECT_EQ(pending["sources"].size(), std::size_t{kThreads} * kCreditsEach);
}

// Twenty debits of 5 ask for 100 coins from a balance of 50, so exactly ten can be paid, whatever
// the interleaving.
TEST_F(CoinsTest, ConcurrentDebitsNeverOverdraw) {
  put("orgs/o1/users/u1", {{"dovoVodir", 50}});
  put("orgs/o1/wallets/u1", {{"balance", 50}});
  constexpr int kThreads = 4;
  std::atomic<int> paid = 0;
  std::atomic<int> refused = 0;
  std::vector<std::thread> threads;
  threads.reserve(4);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        auto result = move_coins(
            *store_, movement(LedgerType::kSpend, 5, "d" + std::to_string(t) + std::to_string(i)));
        if (result.ok()) ++paid;
        // Other errors are counted in neither total, so one of them would leave the sums short of
        // ten.
        if (!result.ok() && result.status().code() == Code::kFailedPrecondition) ++refused;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(paid, 10);
  EXPECT_EQ(refused, 10);
  EXPECT_EQ(balance(), 0);
  EXPECT_EQ(ledger().size(), 10U);
}

// No wallet is seeded, so the threads also race to create it. The losers still get a successful
// result, which is why applied is counted and not success.
TEST_F(CoinsTest, RacingRetriesOfOneMovementPayOnce) {
  put("orgs/o1/users/u1", {{"dovoVodir", 0}});
  std::atomic<int> applied = 0;
  std::vector<std::thread> threads;
  threads.reserve(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      auto result = move_coins(*store_, movement(LedgerType::kEarn, 80, "same"));
      if (result.ok() && result.value().applied) ++applied;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(balance(), 80);
  EXPECT_EQ(ledger().size(), 1U);
}

}  // namespace
}  // namespace quorvel::functions::rewards
