// The hub with a real store: per-caller filtering inside a shared query, limit windows, commit
// order.
#include "realtime/listen_hub.h"
#include "rules/field_checks.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <mutex>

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
  const auto latest =
      query(R"({"collection":"posts","orderBy":[{"field":"at","direction":"desc"}],"limit":2})");
  hub_->set_caller(1, auth::Caller{"alice", std::nullopt, {}});
  hub_->set_caller(2, auth::Caller{"bob", std::nullopt, {}});
  hub_->listen(1, alice, 7, {latest});
  hub_->listen(2, bob, 9, {latest});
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

  write(R"({"op":"delete","path":"posts/p1"})");
  write(R"({"op":"update","path":"posts/p3","fields":[{"path":"at","value":0}]})");
  write(R"({"op":"set","path":"posts/p9","data":{"at":99}})");
  write(R"({"op":"set","path":"posts/p8","data":{"at":50}})");  // outside the window: no snapshot
  hub_->flush();
  auto next = sink->take();
  ASSERT_EQ(next.size(), 3U);
  EXPECT_EQ(ids(next[0]), (std::vector<std::string>{"p2", "p3"}));
  EXPECT_EQ(ids(next[1]), (std::vector<std::string>{"p3", "p2"}));
  EXPECT_EQ(next[2]["document"]["exists"], true);
}

}  // namespace
}  // namespace quorvel::realtime
