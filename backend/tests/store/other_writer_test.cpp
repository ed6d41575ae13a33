// Two stores on the same data (one data folder, one database), as the server and an administration
// command in another process, or two server instances sharing a database:
// sequence numbers stay unique and increasing, and each store hears of the other's commits and
// runs the trigger events the other recorded.
#include "store/store.h"
#include "store/store_engines.h"
#include "store/triggers.h"
#include "store/value_codec.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace quorvel::store {
namespace {

using std::chrono::steady_clock;

class OtherWriterTest : public ::testing::TestWithParam<engines::Engine> {
 protected:
  void SetUp() override {
    auto server = storage_.open();
    ASSERT_TRUE(server.ok()) << server.status().message();
    server_ = std::move(*server);
    auto other = storage_.open();
    ASSERT_TRUE(other.ok()) << other.status().message();
    other_ = std::move(*other);
  }
  void TearDown() override {
    other_.reset();
    server_.reset();
  }

  static Result<CommitResult> commit(Store& store, const std::string& json) {
    CommitRequest request;
    request.writes.push_back(*decode_write(*parse_json(json)));
    return store.commit_and_wait(std::move(request));
  }

  // Waits up to three seconds for `done`.
  static bool eventually(const std::function<bool()>& done) {
    const auto deadline = steady_clock::now() + std::chrono::seconds(3);
    while (!done()) {
      if (steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  engines::EngineStorage storage_{GetParam()};
  std::unique_ptr<Store> server_;
  std::unique_ptr<Store> other_;
};

TEST_P(OtherWriterTest, SequencesStayUniqueAndIncreasingAcrossWriters) {
  std::vector<std::int64_t> sequences;
  std::mutex mutex;
  const auto record = [&](Store& store, const std::string& path) {
    for (int i = 0; i < 50; ++i) {
      auto result = commit(
          store, R"({"op":"set","path":")" + path + R"(","data":{"i":)" + std::to_string(i) + "}}");
      ASSERT_TRUE(result.ok());
      std::lock_guard lock(mutex);
      sequences.push_back(result->sequence);
    }
  };
  std::thread a([&] { record(*server_, "c/a"); });
  std::thread b([&] { record(*other_, "c/b"); });
  a.join();
  b.join();
  ASSERT_EQ(sequences.size(), 100U);
  EXPECT_EQ(std::set<std::int64_t>(sequences.begin(), sequences.end()).size(), 100U);
  // Each writer's own commits come in increasing order, after the other's it has seen.
  const auto a_last = server_->get("c/a")->version;
  const auto b_last = other_->get("c/b")->version;
  auto next = commit(*server_, R"({"op":"set","path":"c/c","data":{}})");
  ASSERT_TRUE(next.ok());
  EXPECT_GT(next->sequence, std::max(a_last, b_last));
}

// Each writer keeps copies of the documents it wrote: they must never hide the other's changes.
TEST_P(OtherWriterTest, AlternatingIncrementsOfOneDocumentAreAllKept) {
  ASSERT_TRUE(commit(*server_, R"({"op":"set","path":"counters/c","data":{"n":0}})").ok());
  const std::string increment =
      R"({"op":"update","path":"counters/c","fields":[{"path":"n","value":{"$increment":1}}]})";
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(commit(*server_, increment).ok());
    ASSERT_TRUE(commit(*other_, increment).ok());
  }
  for (Store* store : {server_.get(), other_.get()}) {
    EXPECT_EQ(encode_map(*store->get("counters/c")->data), R"({"n":40})");
  }
}

TEST_P(OtherWriterTest, CommitsOfTheOtherWriterAreReportedAndItsTriggerEventsRun) {
  std::atomic<std::int64_t> external_up_to = 0;
  server_->add_observer([&](const std::shared_ptr<const CommittedChanges>& changes) {
    if (changes->external) external_up_to = changes->sequence;
  });
  TriggerRegistry triggers;
  std::mutex mutex;
  std::vector<std::string> handled;
  triggers.on("onCheckin", "orgs/{orgId}/checkins/{id}", kOnCreate, [&](const OutboxEvent& e) {
    std::lock_guard lock(mutex);
    handled.push_back(e.path);
    return Status::Ok();
  });
  TriggerWorker worker(*server_, triggers);
  worker.start();
  // The other process registers the same triggers, so its commits record their events.
  other_->set_trigger_matcher(triggers.matcher());

  auto result = commit(*other_, R"({"op":"set","path":"orgs/o/checkins/u1_2025-W07","data":{}})");
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(eventually([&] { return external_up_to == result->sequence; }));
  EXPECT_TRUE(eventually([&] {
    std::lock_guard lock(mutex);
    return handled == std::vector<std::string>{"orgs/o/checkins/u1_2025-W07"};
  }));
  EXPECT_TRUE(eventually([&] { return other_->pending_events(10)->empty(); }));
  // The observers refer to this test's locals: no more of them once the writer has stopped.
  worker.stop();
  server_->close();
}

// Large documents are decoded once per version and handed out again: what the other process
// writes, deletes or writes anew is still what the server reads next.
TEST_P(OtherWriterTest, ALargeDocumentDecodedOnceStillFollowsTheOtherProcess) {
  const auto large = [](char fill) {
    return R"({"op":"set","path":"c/board","data":{"text":")" +
           std::string(std::size_t{40} * 1024, fill) + R"("}})";
  };
  const auto text_of = [this]() -> std::string {
    auto read = server_->get("c/board");
    if (!read.ok() || !read->exists) return "absent";
    return std::string(1, read->data->at("text").as_string().front());
  };
  ASSERT_TRUE(commit(*other_, large('a')).ok());
  const auto first = server_->get("c/board");
  const auto again = server_->get("c/board");
  ASSERT_TRUE(first.ok() && again.ok());
  EXPECT_EQ(first->data.get(), again->data.get());  // the decoded copy, not a second decoding
  EXPECT_EQ(text_of(), "a");
  // Sent as stored, in the same wire form; a copy given other data sends its own.
  ASSERT_NE(first->encoded, nullptr);
  EXPECT_EQ(nlohmann::json::parse(encode_document(*first))["data"],
            nlohmann::json::parse(encode_map(*first->data)));
  auto copy = *first;
  copy.data = std::make_shared<const Map>(Map{{"text", Value(std::string("z"))}});
  EXPECT_EQ(nlohmann::json::parse(encode_document(copy))["data"]["text"], "z");

  ASSERT_TRUE(commit(*other_, large('b')).ok());
  EXPECT_EQ(text_of(), "b");
  ASSERT_TRUE(commit(*other_, R"({"op":"delete","path":"c/board"})").ok());
  EXPECT_EQ(text_of(), "absent");
  ASSERT_TRUE(commit(*other_, large('c')).ok());
  EXPECT_EQ(text_of(), "c");
}

INSTANTIATE_TEST_SUITE_P(Engines, OtherWriterTest, engines::every_engine(), engines::engine_name);

}  // namespace
}  // namespace quorvel::store
