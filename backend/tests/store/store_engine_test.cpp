// Every engine of the store: commits, preconditions, transaction conflicts, queries, observers,
// reopening, the trigger outbox, undecodable data.
#include "store/store.h"
#include "store/store_engines.h"
#include "store/value_codec.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

namespace quorvel::store {
namespace {

using engines::Engine;

// Puts each storage engine through the same cases, so that they agree on results and error codes.
// Writes are given as JSON, decoded by write(), gathered into one request by commit() and waited
// for; data() then reads a document back as text for comparison. The storage outlives the store
// opened on it, which lets a test close the store, reopen it and find its earlier documents. Other
// tests build the request themselves to attach an authorizer, or hook an observer or a trigger
// matcher to the store.
class StoreEngineTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { open(); }
  void TearDown() override { store_.reset(); }
  void open() {
    auto store = storage_.open({"userId"});
    ASSERT_TRUE(store.ok()) << store.status().message();
    store_ = std::move(*store);
  }

  // The decoded results are dereferenced unchecked, so this is for well-formed writes; those meant
  // to be refused here must fail at commit, not in decoding.
  static Write write(const std::string& json) { return *decode_write(*parse_json(json)); }

  // All the writes go into one request and so succeed or fail together. `reads` lists the versions
  // the caller claims to have read, and the commit is aborted when one of them is no longer
  // current.
  Result<CommitResult> commit(const std::vector<std::string>& writes,
                              std::vector<ReadVersion> reads = {}) {
    CommitRequest request;
    for (const auto& w : writes) request.writes.push_back(write(w));
    request.reads = std::move(reads);
    return store_->commit_and_wait(std::move(request));
  }

  std::string data(const std::string& path) {
    auto document = store_->get(path);
    // An error reads as "absent" too, so a test that must tell a failed read from a missing
    // document calls get() itself.
    if (!document.ok() || !document->exists) return "absent";
    return encode_map(*document->data);
  }

  // Declared before `store_` so that it is destroyed after it.
  engines::EngineStorage storage_{GetParam()};
  std::unique_ptr<Store> store_;
};

TEST_P(StoreEngineTest, CommitsReadsBackAndKeepsMetadata) {
  auto first =
      commit({R"({"op":"set","path":"c/a","data":{"n":1,"at":{"$serverTimestamp":true}}})"});
  ASSERT_TRUE(first.ok());
  auto document = store_->get("c/a");
  ASSERT_TRUE(document.ok());
  EXPECT_TRUE(document->exists);
  // A document's version is the sequence of the commit that wrote it, which later tests use to
  // build read sets and to compare sequences across a reopening. The server timestamp in the data
  // is likewise the commit time itself, not a separate clock reading.
  EXPECT_EQ(document->version, first->sequence);
  EXPECT_EQ(document->create_time, first->commit_time);
  EXPECT_EQ(lookup(*document->data, {"at"})->as_timestamp(), first->commit_time);

  auto second =
      commit({R"({"op":"update","path":"c/a","fields":[{"path":"n","value":{"$increment":1}}]})"});
  ASSERT_TRUE(second.ok());
  EXPECT_GT(second->sequence, first->sequence);
  EXPECT_GT(second->commit_time, first->commit_time);
  document = store_->get("c/a");
  // The update moves the update time but keeps the creation time of the first commit; the
  // increment turns the stored 1 into 2.
  EXPECT_EQ(document->create_time, first->commit_time);
  EXPECT_EQ(document->update_time, second->commit_time);
  EXPECT_EQ(lookup(*document->data, {"n"})->as_integer(), 2);

  EXPECT_FALSE(store_->get("c/missing")->exists);
}

TEST_P(StoreEngineTest, PreconditionsAndAtomicity) {
  ASSERT_TRUE(commit({R"({"op":"set","path":"c/a","data":{"n":1}})"}).ok());
  const auto updated = store_->get("c/a")->update_time;
  // The stored update time is rebuilt as JSON with both seconds and nanoseconds, since the
  // precondition compares it with the exact stored time.
  const std::string at = R"({"$timestamp":{"seconds":)" + std::to_string(updated.seconds) +
                         R"(,"nanoseconds":)" + std::to_string(updated.nanos) + "}}";
  struct Case {
    std::string write;
    Code code;
  };
  const std::vector<Case> cases{
      {R"({"op":"set","path":"c/a","data":{},"precondition":{"exists":false}})",
       Code::kAlreadyExists},
      {R"({"op":"delete","path":"c/zz","precondition":{"exists":true}})", Code::kNotFound},
      {R"({"op":"update","path":"c/zz","fields":[{"path":"n","value":1}]})", Code::kNotFound},
      {R"({"op":"delete","path":"c/a","precondition":{"updateTime":{"$timestamp":{"seconds":1,"nanoseconds":0}}}})",
       Code::kFailedPrecondition},
  };
  for (const auto& c : cases) {
    // The failing write comes second: the first must not be applied either.
    auto result = commit({R"({"op":"set","path":"c/b","data":{"x":1}})", c.write});
    ASSERT_FALSE(result.ok()) << c.write;
    EXPECT_EQ(result.status().code(), c.code) << c.write;
    // The index counts from zero within the request, so 1 names the second write, the one that
    // fails.
    EXPECT_EQ(result.status().details()["index"], 1) << c.write;
    EXPECT_EQ(data("c/b"), "absent") << c.write;
  }
  // This is the delete refused above for a wrong update time, now with the right one. It also
  // shows that the refused commits left the update time of c/a alone.
  EXPECT_TRUE(
      commit({R"({"op":"delete","path":"c/a","precondition":{"updateTime":)" + at + "}}"}).ok());
  EXPECT_EQ(data("c/a"), "absent");
}

// The authorizer speaks before preconditions and existence: a caller it refuses learns nothing of
// what exists, one it lets through gets the precondition's own error. It judges the write asked
// for: create-only sees no document before, an update of a missing one sees none either.
TEST_P(StoreEngineTest, AuthorizerRunsBeforePreconditions) {
  ASSERT_TRUE(commit({R"({"op":"set","path":"c/a","data":{"n":1}})"}).ok());
  struct Case {
    std::string write;
    Code allowed;  // the answer when the authorizer lets it through
    std::string seen_before;
    std::string seen_after;
  };
  // The order matters: the last case is the one that changes c/a when allowed, and the cases
  // before it rely on c/a still holding {"n":1}.
  const std::vector<Case> cases{
      {R"({"op":"update","path":"c/missing","fields":[{"path":"m","value":2}]})", Code::kNotFound,
       "absent", R"({"m":2})"},
      {R"({"op":"set","path":"c/a","data":{"m":2},"precondition":{"exists":false}})",
       Code::kAlreadyExists, "absent", R"({"m":2})"},
      {R"({"op":"set","path":"c/missing","data":{"m":2},"precondition":{"exists":true}})",
       Code::kNotFound, "absent", R"({"m":2})"},
      {R"({"op":"delete","path":"c/missing","precondition":{"exists":true}})", Code::kNotFound,
       "absent", "absent"},
      {R"({"op":"delete","path":"c/a","precondition":{"updateTime":{"$timestamp":{"seconds":1,"nanoseconds":0}}}})",
       Code::kFailedPrecondition, R"({"n":1})", "absent"},
      {R"({"op":"update","path":"c/a","fields":[{"path":"m","value":2}]})", Code::kOk, R"({"n":1})",
       R"({"m":2,"n":1})"},
  };
  const auto text = [](const Document& d) { return d.exists ? encode_map(*d.data) : "absent"; };
  for (const auto& c : cases) {
    // Refusal is tried first, on the same stored state as the allowed attempt. For the create-only
    // write to c/a, the answer goes from permission denied to already exists, while the authorizer
    // sees "absent" before and {"m":2} after in both passes.
    for (const bool allow : {false, true}) {
      std::string before;
      std::string after;
      CommitRequest request;
      request.writes.push_back(write(c.write));
      // The lambda fills locals by reference, which works because commit_and_wait returns after
      // the authorizer has run. They start empty for each pass, so a call that did not happen
      // would fail the comparisons below.
      request.authorize = [&](const Write&, const Change& change, ReadView&) {
        before = text(change.before);
        after = text(change.after);
        return allow ? Status::Ok() : permission_denied();
      };
      auto result = store_->commit_and_wait(std::move(request));
      EXPECT_EQ(result.ok() ? Code::kOk : result.status().code(),
                allow ? c.allowed : Code::kPermissionDenied)
          << c.write;
      EXPECT_EQ(before, c.seen_before) << c.write;
      EXPECT_EQ(after, c.seen_after) << c.write;
    }
  }
  EXPECT_EQ(data("c/a"), R"({"m":2,"n":1})");
  EXPECT_EQ(data("c/missing"), "absent");
}

// The access rules read through the commit: they see its earlier writes (a document it created,
// changed or deleted before), and what is stored for the rest.
TEST_P(StoreEngineTest, AuthorizerReadsTheCommitsEarlierWrites) {
  ASSERT_TRUE(commit({R"({"op":"set","path":"c/kept","data":{"n":1}})",
                      R"({"op":"set","path":"c/gone","data":{"n":1}})"})
                  .ok());
  std::vector<std::string> seen;
  CommitRequest request;
  for (const auto* w :
       {R"({"op":"set","path":"c/new","data":{"n":2}})",
        R"({"op":"update","path":"c/kept","fields":[{"path":"n","value":3}]})",
        R"({"op":"delete","path":"c/gone"})", R"({"op":"set","path":"c/last","data":{}})"}) {
    request.writes.push_back(write(w));
  }
  request.authorize = [&](const Write& w, const Change&, ReadView& view) {
    // Reading waits for the last write, when the set, the update and the delete before it have
    // been applied within the commit but not yet stored. Reading at an earlier write would miss
    // the later ones.
    if (w.path.text != "c/last") return Status::Ok();
    // c/other is neither stored nor written, and must look the same as c/gone, which is stored but
    // deleted earlier in this commit.
    for (const auto* path : {"c/new", "c/kept", "c/gone", "c/other"}) {
      auto read = view.get(path);
      if (!read.ok()) return read.status();
      seen.push_back(read->exists ? encode_map(*read->data) : "absent");
    }
    return Status::Ok();
  };
  ASSERT_TRUE(store_->commit_and_wait(std::move(request)).ok());
  EXPECT_EQ(seen, (std::vector<std::string>{R"({"n":2})", R"({"n":3})", "absent", "absent"}));
}

// A commit refused halfway leaves nothing behind, also for the commits after it in the same
// group or later on.
TEST_P(StoreEngineTest, RefusedCommitLeavesNoTraceForLaterWrites) {
  ASSERT_TRUE(commit({R"({"op":"set","path":"c/x","data":{"n":1}})"}).ok());
  // The first write is valid and raises `n` from 1 to 11 inside the commit before the second one
  // fails. If that value lingered, the next increment would give 12 instead of 2.
  const auto refused = commit({
      R"({"op":"update","path":"c/x","fields":[{"path":"n","value":{"$increment":10}}]})",
      R"({"op":"update","path":"c/missing","fields":[{"path":"a","value":1}]})",
  });
  ASSERT_FALSE(refused.ok());
  ASSERT_TRUE(
      commit({R"({"op":"update","path":"c/x","fields":[{"path":"n","value":{"$increment":1}}]})"})
          .ok());
  EXPECT_EQ(data("c/x"), R"({"n":2})");
  EXPECT_EQ(data("c/missing"), "absent");
}

TEST_P(StoreEngineTest, TransactionReadSetDetectsConflicts) {
  // Both racers read the check-in as absent; only the first create wins, the second is aborted.
  const std::string create =
      R"({"op":"set","path":"orgs/o/checkins/u_2025-W07","data":{"status":"working"}})";
  // Version 0 stands for a document read as absent. The first create gives the document a real
  // version, so the same claim no longer holds for the second.
  std::vector<ReadVersion> read_absent{{"orgs/o/checkins/u_2025-W07", 0}};
  EXPECT_TRUE(commit({create}, read_absent).ok());
  auto second = commit({create}, read_absent);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.status().code(), Code::kAborted);
  const auto version = store_->get("orgs/o/checkins/u_2025-W07")->version;
  // A read set may name a document the commit does not write: x/y is written on the condition that
  // the check-in is still at its current version.
  EXPECT_TRUE(
      commit({R"({"op":"set","path":"x/y","data":{}})"}, {{"orgs/o/checkins/u_2025-W07", version}})
          .ok());
}

TEST_P(StoreEngineTest, ConcurrentIncrementsAreNeverLost) {
  ASSERT_TRUE(commit({R"({"op":"set","path":"c/counter","data":{"n":0}})"}).ok());
  // Failures are counted in an atomic and checked after the join, as the eight threads share the
  // counter.
  std::atomic<int> failures = 0;
  std::vector<std::thread> threads;
  threads.reserve(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        if (!commit(
                 {R"({"op":"update","path":"c/counter","fields":[{"path":"n","value":{"$increment":1}}]})"})
                 .ok()) {
          ++failures;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  // Eight threads with 50 increments each make 400. No read set is passed, so the increment has to
  // be applied to the value current at its own commit.
  EXPECT_EQ(data("c/counter"), R"({"n":400})");
}

TEST_P(StoreEngineTest, QueriesUseIndexesAndOrder) {
  std::vector<std::string> writes;
  writes.reserve(30);
  for (int i = 0; i < 30; ++i) {
    // The user is i % 3, so u1 owns 1, 4, 7 and so on up to 28. By descending weekStart the first
    // three are c28, c25 and c22.
    writes.push_back(R"({"op":"set","path":"orgs/o/checkins/c)" + std::to_string(i) +
                     R"(","data":{"userId":"u)" + std::to_string(i % 3) + R"(","weekStart":)" +
                     std::to_string(i) + "}}");
  }
  // Same user in a neighbouring collection: it must not turn up in the query on checkins.
  writes.push_back(R"({"op":"set","path":"orgs/o/other/x","data":{"userId":"u1"}})");
  ASSERT_TRUE(commit(writes).ok());
  auto query = decode_query(*parse_json(
      R"({"collection":"orgs/o/checkins","where":[{"field":"userId","op":"==","value":"u1"}],
          "orderBy":[{"field":"weekStart","direction":"desc"}],"limit":3})"));
  auto found = store_->query(*query);
  ASSERT_TRUE(found.ok());
  std::vector<std::string> ids;
  for (const auto& d : *found) ids.emplace_back(d.id());
  EXPECT_EQ(ids, (std::vector<std::string>{"c28", "c25", "c22"}));

  // The filter has to work before the limit is counted. With c28 hidden the query still returns
  // three documents, starting at c25, where filtering the limited result would leave two.
  auto hidden = store_->query(*query, [](const Document& d) { return d.id() != "c28"; });
  ASSERT_EQ(hidden->size(), 3U);
  EXPECT_EQ((*hidden)[0].id(), "c25");
}

TEST_P(StoreEngineTest, ObserversSeeCommitsInOrderAndDataSurvivesReopen) {
  std::vector<std::int64_t> sequences;
  std::mutex mutex;
  store_->add_observer([&](const std::shared_ptr<const CommittedChanges>& c) {
    // The observer may run on another thread than the test, so both sides take the mutex around
    // `sequences`.
    std::lock_guard lock(mutex);
    sequences.push_back(c->sequence);
  });
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(
        commit({R"({"op":"set","path":"c/d)" + std::to_string(i) + R"(","data":{"i":1}})"}).ok());
  }
  {
    std::lock_guard lock(mutex);
    // The count is read right after the last commit returns, without waiting, so observers have to
    // be called before commit_and_wait gives its answer.
    ASSERT_EQ(sequences.size(), 5U);
    EXPECT_TRUE(std::is_sorted(sequences.begin(), sequences.end()));
  }
  const auto last = store_->get("c/d4")->version;
  store_.reset();
  open();
  EXPECT_EQ(data("c/d3"), R"({"i":1})");
  auto next = commit({R"({"op":"set","path":"c/e","data":{}})"});
  ASSERT_TRUE(next.ok());
  // Sequences continue after a reopening instead of restarting: the new commit must come after the
  // version of c/d4, the last one written before closing.
  EXPECT_GT(next->sequence, last);
}

TEST_P(StoreEngineTest, TriggerOutboxRecordsEventsInTheCommit) {
  // The matcher receives each change and names the handlers to record for it; an empty list
  // records nothing. This one picks creations under orgs/o/checkins/, so of the two writes below
  // just the first leaves an event.
  store_->set_trigger_matcher([](const Change& change) {
    if (change.after.exists && !change.before.exists &&
        change.after.path.starts_with("orgs/o/checkins/")) {
      return std::vector<std::string>{"onCheckinCreated"};
    }
    return std::vector<std::string>{};
  });
  ASSERT_TRUE(commit({R"({"op":"set","path":"orgs/o/checkins/a","data":{"n":1}})",
                      R"({"op":"set","path":"orgs/o/other/a","data":{"n":1}})"})
                  .ok());
  // A refused commit records nothing.
  ASSERT_FALSE(
      commit({R"({"op":"set","path":"orgs/o/checkins/b","data":{}})",
              R"({"op":"update","path":"orgs/o/none/x","fields":[{"path":"a","value":1}]})"})
          .ok());
  auto events = store_->pending_events(10);
  ASSERT_TRUE(events.ok());
  // One event, not two: the create of checkins/b matched as well, but its commit was refused by
  // the update of a missing document.
  ASSERT_EQ(events->size(), 1U);
  EXPECT_EQ((*events)[0].handler, "onCheckinCreated");
  EXPECT_EQ((*events)[0].after, R"({"n":1})");
  // Finishing with false keeps the event pending and raises its attempts to 1; finishing with true
  // takes it out of the outbox.
  EXPECT_TRUE(store_->finish_event((*events)[0].id, false).ok());
  EXPECT_EQ(store_->pending_events(10)->at(0).attempts, 1);
  EXPECT_TRUE(store_->finish_event((*events)[0].id, true).ok());
  EXPECT_TRUE(store_->pending_events(10)->empty());
}

// A stored document that does not decode (edited by hand, or written by a faulty version) is left
// out of reads, fails only the commits that touch it, and is listed by the integrity scan.
TEST_P(StoreEngineTest, UndecodableDocumentsAreLeftOutAndListed) {
  ASSERT_TRUE(commit({R"({"op":"set","path":"orgs/o/users/a","data":{"n":1}})",
                      R"({"op":"set","path":"orgs/o/users/b","data":{"n":2}})",
                      R"({"op":"set","path":"orgs/o/users/c","data":{"n":3}})"})
                  .ok());
  // The store is closed while the stored text is changed beneath it, then reopened so that the
  // reads below start from the changed data. Both texts are valid JSON, so it is the decoding of
  // the document that fails, not the parsing.
  store_.reset();
  storage_.overwrite_stored_data("orgs/o/users", "b", R"({"featuresSeen":{"__x__":true}})");
  storage_.overwrite_stored_data("orgs/o/users", "c", R"({"a":{"$weird":1}})");
  open();
  auto everyone = store_->query(*decode_query(*parse_json(R"({"collection":"orgs/o/users"})")));
  ASSERT_TRUE(everyone.ok()) << everyone.status().message();
  // The query succeeds with one document of three: a document that cannot be decoded is skipped
  // rather than failing the whole query.
  ASSERT_EQ(everyone->size(), 1U);
  EXPECT_EQ((*everyone)[0].id(), "a");
  EXPECT_EQ(data("orgs/o/users/a"), R"({"n":1})");
  // Asked for by its path, such a document gives an internal error and does not pass for a missing
  // one.
  auto broken = store_->get("orgs/o/users/b");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.status().code(), Code::kInternal);

  // Only the commit that touches it fails; the writer goes on with the others.
  auto touching =
      commit({R"({"op":"update","path":"orgs/o/users/a","fields":[{"path":"n","value":5}]})",
              R"({"op":"update","path":"orgs/o/users/b","fields":[{"path":"n","value":5}]})"});
  ASSERT_FALSE(touching.ok());
  EXPECT_EQ(touching.status().code(), Code::kInternal);
  // The update of a came first and was valid, yet `n` stays 1 and not 5, because its commit failed
  // on b. The same kind of update alone then goes through and stores 6.
  EXPECT_EQ(data("orgs/o/users/a"), R"({"n":1})");
  EXPECT_TRUE(
      commit({R"({"op":"update","path":"orgs/o/users/a","fields":[{"path":"n","value":6}]})"})
          .ok());
  EXPECT_EQ(data("orgs/o/users/a"), R"({"n":6})");

  auto scan = store_->find_undecodable();
  ASSERT_TRUE(scan.ok());
  // The count covers all the documents scanned, readable or not, while the paths name just the two
  // that fail.
  EXPECT_EQ(scan->documents, 3U);
  EXPECT_EQ(scan->paths, (std::vector<std::string>{"orgs/o/users/b", "orgs/o/users/c"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreEngineTest, engines::every_engine(), engines::engine_name);

}  // namespace
}  // namespace quorvel::store
