// The hub with a real store: per-caller filtering inside a shared query, limit windows, commit
// order.
#include "realtime/listen_hub.h"
#include "realtime/listen_hub_pool.h"
#include "rules/field_checks.h"
#include "store/value_codec.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace quorvel::realtime {
namespace {

namespace fs = std::filesystem;

class CollectingSink : public Sink {
 public:
  void deliver(Outgoing message) override {
    std::lock_guard lock(mutex_);
    messages_.push_back(nlohmann::json::parse(message.head + (message.body ? *message.body : "")));
  }
  std::vector<nlohmann::json> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(messages_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<nlohmann::json> messages_;
};

// Posts are visible to everyone unless they carry `visibleToUids`.
rules::AccessRules post_rules() {
  rules::AccessRules access;
  access.add({.pattern = "posts/{postId}",
              .read =
                  [](const rules::ReadContext& c) {
                    const auto* visible = rules::field(c.document, {"visibleToUids"});
                    if (visible == nullptr || !visible->is_array()) return rules::allow();
                    for (const auto& uid : visible->as_array()) {
                      if (uid.is_string() && uid.as_string() == c.caller.uid) return rules::allow();
                    }
                    return rules::deny();
                  },
              .list = [](const rules::QueryContext&) { return rules::allow(); }});
  return access;
}

std::vector<std::string> ids(const nlohmann::json& snapshot) {
  std::vector<std::string> out;
  for (const auto& d : snapshot["documents"]) out.push_back(d["id"]);
  return out;
}

class ListenHubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quorvel-hub-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    store_ = std::move(*store::open_sqlite_store({dir_}));
    hub_ = std::make_unique<ListenHub>(*store_, rules_);
    hub_->attach();
  }
  void TearDown() override {
    store_->close();
    hub_.reset();
    store_.reset();
    fs::remove_all(dir_);
  }
  void write(const std::string& json) {
    store::CommitRequest request;
    request.writes.push_back(*store::decode_write(*store::parse_json(json)));
    ASSERT_TRUE(store_->commit_and_wait(std::move(request)).ok());
  }
  static store::Query query(const std::string& json) {
    return *store::decode_query(*store::parse_json(json));
  }

  fs::path dir_;
  rules::AccessRules rules_ = post_rules();
  std::unique_ptr<store::Store> store_;
  std::unique_ptr<ListenHub> hub_;
};

TEST_F(ListenHubTest, FiltersPerCallerInsideASharedQuery) {
  write(R"({"op":"set","path":"posts/a","data":{"at":1}})");
  write(R"({"op":"set","path":"posts/b","data":{"at":2,"visibleToUids":["alice"]}})");
  write(R"({"op":"set","path":"posts/c","data":{"at":3}})");
  auto alice = std::make_shared<CollectingSink>();
  auto bob = std::make_shared<CollectingSink>();
  auto bob_elsewhere = std::make_shared<CollectingSink>();  // a second connection of bob's
  const auto latest =
      query(R"({"collection":"posts","orderBy":[{"field":"at","direction":"desc"}],"limit":2})");
  hub_->set_caller(1, auth::Caller{"alice", std::nullopt, {}});
  hub_->set_caller(2, auth::Caller{"bob", std::nullopt, {}});
  hub_->set_caller(3, auth::Caller{"bob", std::nullopt, {}});
  hub_->listen(1, alice, 7, {latest});
  hub_->listen(2, bob, 9, {latest});
  hub_->listen(3, bob_elsewhere, 4, {latest});
  hub_->flush();
  auto a = alice->take();
  auto b = bob->take();
  ASSERT_EQ(a.size(), 1U);
  ASSERT_EQ(b.size(), 1U);
  EXPECT_EQ(a[0]["targetId"], 7);
  EXPECT_EQ(ids(a[0]), (std::vector<std::string>{"c", "b"}));
  // Bob does not see b; his window of 2 is filled from further down.
  EXPECT_EQ(ids(b[0]), (std::vector<std::string>{"c", "a"}));

  // A new private post for alice: alice's window changes, bob's stays the same documents.
  write(R"({"op":"set","path":"posts/d","data":{"at":4,"visibleToUids":["alice"]}})");
  hub_->flush();
  a = alice->take();
  b = bob->take();
  ASSERT_EQ(a.size(), 1U);
  EXPECT_EQ(ids(a[0]), (std::vector<std::string>{"d", "c"}));
  ASSERT_EQ(b.size(), 1U);
  EXPECT_EQ(ids(b[0]), (std::vector<std::string>{"c", "a"}));
  const auto elsewhere = bob_elsewhere->take();
  ASSERT_EQ(elsewhere.size(), 2U);
  EXPECT_EQ(elsewhere[1]["targetId"], 4);
  EXPECT_EQ(ids(elsewhere[1]), (std::vector<std::string>{"c", "a"}));
}

TEST_F(ListenHubTest, DocumentsLeavingTheWindowAndDeletionsAreSeenInCommitOrder) {
  for (int i = 1; i <= 3; ++i) {
    write(R"({"op":"set","path":"posts/p)" + std::to_string(i) + R"(","data":{"at":)" +
          std::to_string(i) + "}}");
  }
  auto sink = std::make_shared<CollectingSink>();
  hub_->set_caller(1, auth::Caller{"bob", std::nullopt, {}});
  hub_->listen(1, sink, 1,
               {query(R"({"collection":"posts","orderBy":[{"field":"at"}],"limit":2})")});
  hub_->listen(1, sink, 2, {*store::parse_document_path("posts/p9")});
  hub_->flush();
  auto first = sink->take();
  ASSERT_EQ(first.size(), 2U);
  EXPECT_EQ(ids(first[0]), (std::vector<std::string>{"p1", "p2"}));
  EXPECT_EQ(first[1]["document"]["exists"], false);

  // The hub may fold commits it has not handled yet into one snapshot (a query it runs again
  // sees the latest state): each commit is handled before the next, to see every step.
  for (const char* change : {
           R"({"op":"delete","path":"posts/p1"})",
           R"({"op":"update","path":"posts/p3","fields":[{"path":"at","value":0}]})",
           R"({"op":"set","path":"posts/p9","data":{"at":99}})",
           R"({"op":"set","path":"posts/p8","data":{"at":50}})",  // outside the window: no snapshot
       }) {
    write(change);
    hub_->flush();
  }
  auto next = sink->take();
  ASSERT_EQ(next.size(), 3U);
  EXPECT_EQ(ids(next[0]), (std::vector<std::string>{"p2", "p3"}));
  EXPECT_EQ(ids(next[1]), (std::vector<std::string>{"p3", "p2"}));
  EXPECT_EQ(next[2]["document"]["exists"], true);
}

// The hub keeps query results up to date from the committed changes; after every commit of a
// long random sequence, each target's last snapshot must equal the query run afresh.
TEST_F(ListenHubTest, CachedResultsMatchAFreshQueryAfterEveryCommit) {
  const std::vector<std::string> shapes{
      R"({"collection":"posts","orderBy":[{"field":"at"}],"limit":3})",
      R"({"collection":"posts","where":[{"field":"kind","op":"==","value":"a"}],"orderBy":[{"field":"at","direction":"desc"}],"limit":2})",
      R"({"collection":"posts","where":[{"field":"kind","op":"in","value":["a","b"]}]})",
      R"({"collection":"posts","orderBy":[{"field":"at"}],"startAfter":[4],"limit":2})",
      R"({"collection":"posts","limit":1})",
      // Filed under their text value: reached only by changes naming it before or after.
      R"({"collection":"posts","where":[{"field":"kind","op":"==","value":"b"}]})",
      R"({"collection":"posts","where":[{"field":"kind","op":"==","value":"b"}],"orderBy":[{"field":"at"}],"limit":1})",
      R"({"collection":"posts","where":[{"field":"at","op":"==","value":3},{"field":"kind","op":"==","value":"c"}]})",
  };
  auto sink = std::make_shared<CollectingSink>();
  hub_->set_caller(1, auth::Caller{"bob", std::nullopt, {}});
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    hub_->listen(1, sink, static_cast<std::int64_t>(i + 1), {query(shapes[i])});
  }
  std::map<int, std::vector<std::string>> latest;
  const auto collect = [&] {
    hub_->flush();
    for (const auto& m : sink->take()) {
      ASSERT_EQ(m["type"], "snapshot") << m.dump();
      latest[m["targetId"].get<int>()] = ids(m);
    }
  };
  collect();
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245U + 12345U;
    return (seed >> 16) % n;
  };
  for (int step = 0; step < 300; ++step) {
    const std::string path = "posts/p" + std::to_string(next(8));
    // Mostly a text kind, sometimes a number, which no text filter matches.
    const auto pick = next(4);
    const nlohmann::json kind = pick == 3
                                    ? nlohmann::json(3)
                                    : nlohmann::json(std::string(1, static_cast<char>('a' + pick)));
    nlohmann::json data{{"kind", kind}};
    switch (next(4)) {
      case 0:
        write(nlohmann::json{{"op", "delete"}, {"path", path}}.dump());
        break;
      case 1:
        write(nlohmann::json{{"op", "set"}, {"path", path}, {"data", data}}.dump());
        break;
      default:
        data["at"] = next(10);
        write(nlohmann::json{{"op", "set"}, {"path", path}, {"data", data}}.dump());
    }
    collect();
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      auto fresh = store_->query(query(shapes[i]));
      ASSERT_TRUE(fresh.ok());
      std::vector<std::string> expected;
      for (const auto& d : *fresh) expected.emplace_back(d.id());
      ASSERT_EQ(latest[static_cast<int>(i + 1)], expected) << "step " << step << ", " << shapes[i];
    }
  }
}

// Another process (here a second store on the same folder) commits: listeners see it.
TEST_F(ListenHubTest, CommitsOfAnotherProcessReachListeners) {
  write(R"({"op":"set","path":"posts/p1","data":{"at":1}})");
  auto sink = std::make_shared<CollectingSink>();
  hub_->set_caller(1, auth::Caller{"bob", std::nullopt, {}});
  hub_->listen(1, sink, 1, {query(R"({"collection":"posts","orderBy":[{"field":"at"}]})")});
  hub_->listen(1, sink, 2, {*store::parse_document_path("posts/p1")});
  hub_->flush();
  ASSERT_EQ(sink->take().size(), 2U);

  auto other = std::move(*store::open_sqlite_store({dir_}));
  store::CommitRequest request;
  request.writes.push_back(*store::decode_write(
      *store::parse_json(R"({"op":"set","path":"posts/p2","data":{"at":2}})")));
  request.writes.push_back(*store::decode_write(*store::parse_json(
      R"({"op":"update","path":"posts/p1","fields":[{"path":"at","value":3}]})")));
  ASSERT_TRUE(other->commit_and_wait(std::move(request)).ok());
  other->close();

  std::map<int, nlohmann::json> seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (seen.size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    hub_->flush();
    for (auto& m : sink->take()) seen[m["targetId"].get<int>()] = m;
  }
  ASSERT_EQ(seen.size(), 2U);
  EXPECT_EQ(ids(seen[1]), (std::vector<std::string>{"p2", "p1"}));
  EXPECT_EQ(seen[2]["document"]["data"]["at"], 3);
}

// Holds the hub thread inside its first delivery until released.
class GateSink : public Sink {
 public:
  void deliver(Outgoing) override {
    if (entered_) return;
    entered_ = true;
    inside_.set_value();
    release_.get_future().wait();
  }
  std::promise<void> inside_;
  std::promise<void> release_;

 private:
  bool entered_ = false;
};

// A target first read after commits whose notices are still queued: the read already holds them,
// so replaying them must not send an older snapshot after the newer one.
TEST_F(ListenHubTest, ATargetReadAfterQueuedCommitsNeverGoesBackInTime) {
  auto gate = std::make_shared<GateSink>();
  auto inside = gate->inside_.get_future();
  auto sink = std::make_shared<CollectingSink>();
  hub_->set_caller(1, auth::Caller{"bob", std::nullopt, {}});
  hub_->listen(1, gate, 1, {*store::parse_document_path("posts/gate")});
  inside.wait();
  hub_->listen(1, sink, 2, {*store::parse_document_path("posts/p")});
  hub_->listen(1, sink, 3, {query(R"({"collection":"posts","orderBy":[{"field":"at"}]})")});
  write(R"({"op":"set","path":"posts/p","data":{"at":1}})");
  write(R"({"op":"set","path":"posts/p","data":{"at":2}})");
  gate->release_.set_value();
  hub_->flush();
  write(R"({"op":"set","path":"posts/p","data":{"at":3}})");
  hub_->flush();
  std::map<int, std::vector<int>> seen;  // target → the `at` of each snapshot
  for (const auto& m : sink->take()) {
    const int target = m["targetId"].get<int>();
    if (target == 2) seen[target].push_back(m["document"]["data"]["at"].get<int>());
    if (target == 3) seen[target].push_back(m["documents"][0]["data"]["at"].get<int>());
  }
  EXPECT_EQ(seen[2], (std::vector<int>{2, 3}));
  EXPECT_EQ(seen[3], (std::vector<int>{2, 3}));
}

// Targets spread over several hubs: each keeps its snapshots in commit order, an id closed on one
// hub and opened again elsewhere hears only its new target, and a dropped session hears nothing.
TEST_F(ListenHubTest, APoolOfHubsKeepsEachTargetInCommitOrder) {
  ListenHubPool pool(*store_, rules_, 4);
  pool.attach();
  constexpr int kTargets = 24;
  constexpr int kRounds = 5;
  auto sink = std::make_shared<CollectingSink>();
  pool.set_caller(1, auth::Caller{"bob", std::nullopt, {}});
  for (int t = 0; t < kTargets; ++t) {
    pool.listen(1, sink, t + 1, {*store::parse_document_path("posts/p" + std::to_string(t))});
  }
  pool.flush();  // every first snapshot taken before the writes
  for (int round = 1; round <= kRounds; ++round) {
    for (int t = 0; t < kTargets; ++t) {
      write(R"({"op":"set","path":"posts/p)" + std::to_string(t) + R"(","data":{"at":)" +
            std::to_string(round) + "}}");
    }
  }
  pool.flush();
  std::map<int, std::vector<int>> seen;  // target → the `at` of each snapshot, absent as 0
  for (const auto& m : sink->take()) {
    ASSERT_EQ(m["type"], "snapshot") << m.dump();
    const auto& document = m["document"];
    seen[m["targetId"].get<int>()].push_back(document["exists"] ? document["data"]["at"].get<int>()
                                                                : 0);
  }
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kTargets));
  for (const auto& [target, ats] : seen) {
    EXPECT_EQ(ats, (std::vector<int>{0, 1, 2, 3, 4, 5})) << "target " << target;
  }

  // Id 1 again, for another document: whichever hub held the old target has let it go.
  pool.unlisten(1, 1);
  pool.listen(1, sink, 1, {*store::parse_document_path("posts/other")});
  write(R"({"op":"set","path":"posts/p0","data":{"at":6}})");
  write(R"({"op":"set","path":"posts/other","data":{"at":7}})");
  pool.flush();
  std::vector<int> target_one;
  for (const auto& m : sink->take()) {
    if (m["targetId"] != 1) continue;
    const auto& document = m["document"];
    target_one.push_back(document["exists"] ? document["data"]["at"].get<int>() : 0);
  }
  EXPECT_EQ(target_one, (std::vector<int>{0, 7}));

  pool.drop_session(1);
  write(R"({"op":"set","path":"posts/p2","data":{"at":8}})");
  pool.flush();
  EXPECT_TRUE(sink->take().empty());
}

}  // namespace
}  // namespace quorvel::realtime
