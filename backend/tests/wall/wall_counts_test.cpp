// The wall's backend work run twice for one event, as the trigger outbox may: counts come from
// the documents, so nothing is counted twice and forged counts are put right; a mention is told
// once.
#include "domains/wall/wall_counts.h"
#include "domains/wall/wall_mentions.h"
#include "mood/store_fixture.h"

namespace quorvel::domains::wall {
namespace {

using nlohmann::json;
using WallCounts = functions::mood::StoreFixture;

TEST_F(WallCounts, ReplayedEventsCountNothingTwice) {
  const std::string post = "orgs/o1/wallPosts/p1";
  put(post, {{"type", "user_post"},
             {"authorUid", "u1"},
             {"commentCount", 7},
             {"reactions", {{"😀", {"u1", "u2", "u2"}}, {"🎉", json::array()}}},
             {"reactionCounts", {{"😀", 40}, {"🎉", 3}}}});
  put(post + "/comments/c1", {{"authorUid", "u2"}, {"content", "a"}});
  put(post + "/comments/c2", {{"authorUid", "u3"}, {"content", "b"}});
  for (int replay = 0; replay < 2; ++replay) {
    SCOPED_TRACE(replay);
    ASSERT_TRUE(recount_comments(*store_, "o1", "p1").ok());
    ASSERT_TRUE(settle_reactions(*store_, post).ok());
    const auto data = read(post);
    EXPECT_EQ(data["commentCount"], 2);
    EXPECT_EQ(data["reactions"], json({{"😀", {"u1", "u2"}}}));
    EXPECT_EQ(data["reactionCounts"], json({{"😀", 2}}));
  }
  // A settled post is not written again: its version stays.
  const auto version = store_->get(post)->version;
  ASSERT_TRUE(settle_reactions(*store_, post).ok());
  ASSERT_TRUE(recount_comments(*store_, "o1", "p1").ok());
  EXPECT_EQ(store_->get(post)->version, version);

  // A deleted post: nothing to count, and its comments go.
  ASSERT_TRUE(
      store_
          ->commit_and_wait({.writes = {*store::decode_write({{"op", "delete"}, {"path", post}})}})
          .ok());
  for (int replay = 0; replay < 2; ++replay) {
    ASSERT_TRUE(recount_comments(*store_, "o1", "p1").ok());
    ASSERT_TRUE(remove_orphan_comments(*store_, "o1", "p1").ok());
  }
  EXPECT_TRUE(read(post).is_null());
  EXPECT_TRUE(ids(post + "/comments").empty());
}

TEST_F(WallCounts, AMentionIsToldOnceAndOnlyInsideTheOrganisation) {
  put("orgs/o1/users/u1", {{"displayName", "Léa Dubois"}});
  put("orgs/o1/users/u2", {{"displayName", "Marc Petit"}, {"pseudo", "Marco"}});
  put("orgs/o2/users/x1", {{"displayName", "Zoé Autre"}});
  put("orgs/o1/wallPosts/p1", {{"type", "user_post"},
                               {"authorUid", "u1"},
                               {"authorName", "Léa Dubois"},
                               {"content", "@Marco @Zoé_Autre @Léa_Dubois"}});
  for (int replay = 0; replay < 2; ++replay)
    ASSERT_TRUE(notify_post_mentions(*store_, "o1", "p1").ok());
  const auto told = ids("orgs/o1/users/u2/notifications");
  ASSERT_EQ(told.size(), 1U);
  const auto notice = read("orgs/o1/users/u2/notifications/" + told[0]);
  EXPECT_EQ(notice["type"], "mention_wall");
  EXPECT_EQ(notice["data"]["parentId"], "p1");
  EXPECT_TRUE(ids("orgs/o1/users/u1/notifications").empty());
  EXPECT_TRUE(ids("orgs/o2/users/x1/notifications").empty());
}

}  // namespace
}  // namespace quorvel::domains::wall
