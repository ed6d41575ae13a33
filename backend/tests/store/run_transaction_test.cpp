// run_transaction on a real store of every engine: racing read-then-write rounds lose no update, an
// error of the round ends the transaction without writing, and a round that writes nothing commits
// nothing.
#include "store/run_transaction.h"
#include "store/path.h"
#include "store/store.h"
#include "store/store_engines.h"
#include "store/write.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace quorvel::store {
namespace {

// Drives run_transaction through a counter document, once per storage engine. Each test gets its
// own storage and a store opened on it; add_one() reads and writes through the round, while
// stored_n() reads the store directly to see what was really committed. The tests compare that
// stored number with the one expected after races, an error or a round without writes.
class RunTransactionTest : public ::testing::TestWithParam<engines::Engine> {
 protected:
  void SetUp() override {
    auto store = storage_.open();
    ASSERT_TRUE(store.ok()) << store.status().message();
    store_ = std::move(*store);
  }
  void TearDown() override { store_.reset(); }

  // Adds one to the counter document's `n` from what the round read.
  Result<std::int64_t> add_one(const std::string& path) {
    return run_transaction<std::int64_t>(
        *store_, [&](TransactionRound& round) -> Result<std::int64_t> {
          ASSIGN_OR_RETURN(const auto counter, round.get(path));
          // A missing counter counts as 0, so the first successful round stores 1 and no test has
          // to create the document beforehand.
          const std::int64_t next = (counter.exists ? counter.data->at("n").as_integer() : 0) + 1;
          round.write(set_write(*parse_document_path(path), Map{{"n", next}}));
          return next;
        });
  }

  std::int64_t stored_n(const std::string& path) {
    auto document = store_->get(path);
    // A failed read and a missing document both give -1, which no test expects as a count.
    return document.ok() && document->exists ? document->data->at("n").as_integer() : -1;
  }

  engines::EngineStorage storage_{GetParam()};
  std::unique_ptr<Store> store_;
};

TEST_P(RunTransactionTest, RacingRoundsLoseNoUpdate) {
  constexpr int kThreads = 8;
  constexpr int kEach = 10;
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) EXPECT_TRUE(add_one("counters/shared").ok());
    });
  }
  for (auto& thread : threads) thread.join();
  // Eight threads adding ten times each must leave 80; two rounds writing from the same read would
  // leave less.
  EXPECT_EQ(stored_n("counters/shared"), kThreads * kEach);
}

TEST_P(RunTransactionTest, ARefusingOrEmptyRoundWritesNothing) {
  ASSERT_TRUE(add_one("counters/c").ok());
  const struct {
    const char* name;
    Status answer;
  } cases[] = {
      {"refused", Status{Code::kFailedPrecondition, "non"}},
      {"nothing to write", Status::Ok()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int rounds = 0;
    auto result = run_transaction<int>(*store_, [&](TransactionRound& round) -> Result<int> {
      ++rounds;
      RETURN_IF_ERROR(round.get("counters/c"));
      if (!c.answer.ok()) {
        // The write is handed over before the error is returned, so a stored 1 instead of 99 shows
        // that the error discards it.
        round.write(set_write(*parse_document_path("counters/c"), Map{{"n", 99}}));
        return c.answer;
      }
      return 0;
    });
    EXPECT_EQ(result.status().code(), c.answer.code());
    // Neither a returned error nor an empty round may cause another attempt.
    EXPECT_EQ(rounds, 1);
    EXPECT_EQ(stored_n("counters/c"), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, RunTransactionTest, engines::every_engine(),
                         engines::engine_name);

}  // namespace
}  // namespace quorvel::store
