// The transaction registry: owners, the cap per caller, expiry.
#include "store/transactions.h"

#include <gtest/gtest.h>

namespace quorvel::store {
namespace {

using Registry = TransactionRegistry;
const Registry::Clock::time_point t0{};

TEST(TransactionRegistry, ATransactionServesOnlyTheCallerWhoBeganIt) {
  Registry registry;
  const auto id = registry.begin("alice", t0);
  ASSERT_TRUE(id.ok());
  EXPECT_EQ(registry.record_read("bob", *id, {"a/1", 3}, t0).code(), Code::kAborted);
  EXPECT_EQ(registry.finish("bob", *id, t0).status().code(), Code::kAborted);
  registry.rollback("bob", *id);  // not bob's: nothing happens
  ASSERT_TRUE(registry.record_read("alice", *id, {"a/1", 3}, t0).ok());
  const auto reads = registry.finish("alice", *id, t0);
  ASSERT_TRUE(reads.ok());
  ASSERT_EQ(reads->size(), 1U);
  EXPECT_EQ((*reads)[0].version, 3);
  EXPECT_EQ(registry.finish("alice", *id, t0).status().code(), Code::kAborted);  // once only
}

TEST(TransactionRegistry, EachCallerHasACapOfItsOwn) {
  Registry registry;
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < Registry::kMaxOpenPerCaller; ++i) {
    auto id = registry.begin("alice", t0);
    ASSERT_TRUE(id.ok()) << i;
    ids.push_back(*id);
  }
  const auto refused = registry.begin("alice", t0);
  EXPECT_EQ(refused.status().code(), Code::kResourceExhausted);
  EXPECT_NE(refused.status().message().find("100 au plus"), std::string::npos);
  EXPECT_TRUE(registry.begin("bob", t0).ok());
  // Ending one, by commit or rollback, makes room for the next.
  ASSERT_TRUE(registry.finish("alice", ids[0], t0).ok());
  EXPECT_TRUE(registry.begin("alice", t0).ok());
  registry.rollback("alice", ids[1]);
  EXPECT_TRUE(registry.begin("alice", t0).ok());
  EXPECT_EQ(registry.begin("alice", t0).status().code(), Code::kResourceExhausted);
}

TEST(TransactionRegistry, ExpiredTransactionsAreDroppedAndFreeTheirPlace) {
  Registry registry;
  // Many callers, each at the cap, some time apart.
  std::vector<std::string> first;
  for (int owner = 0; owner < 50; ++owner) {
    for (std::size_t i = 0; i < Registry::kMaxOpenPerCaller; ++i) {
      const auto at = t0 + std::chrono::seconds(owner);
      auto id = registry.begin("u" + std::to_string(owner), at);
      ASSERT_TRUE(id.ok());
      if (i == 0) first.push_back(*id);
    }
  }
  EXPECT_EQ(registry.open_count(), 5000U);
  // 60 s after the first callers began, theirs are gone; the later ones are still open.
  const auto later = t0 + Registry::kLifetime + std::chrono::seconds(10);
  EXPECT_EQ(registry.finish("u0", first[0], later).status().code(), Code::kAborted);
  EXPECT_TRUE(registry.begin("u0", later).ok());
  EXPECT_EQ(registry.open_count(), 5000U - 10 * Registry::kMaxOpenPerCaller + 1);
  EXPECT_TRUE(registry.record_read("u49", first[49], {"a/1", 1}, later).ok());
  // A transaction used after its lifetime is refused even before the sweep reaches it.
  const auto much_later = t0 + Registry::kLifetime + std::chrono::seconds(100);
  EXPECT_EQ(registry.record_read("u49", first[49], {"a/1", 1}, much_later).code(), Code::kAborted);
  EXPECT_TRUE(registry.begin("u49", much_later).ok());
  EXPECT_EQ(registry.open_count(), 1U);  // everything else had expired
}

}  // namespace
}  // namespace quorvel::store
