// Peer gifts through a real server: every bad or forged gift refused with nothing moved, a filed
// gift completed once with both ledgers, names and the notification, two gifts that together
// exceed the balance (one completes, the other fails with its reason), and who may read, react,
// comment and thank.
#include "domains/gifts/gift_completion.h"
#include "gifts/gifts_fixture.h"
#include "store/store.h"
#include "support/documents.h"
#include "support/seeded_data.h"

#include <chrono>
#include <thread>

namespace quorvel::testing {
namespace {

using nlohmann::json;

using functions::server_timestamp;

// Null isn't done, so await() keeps polling while the gift can't be read. Completed and failed
// both count as done; callers check which one it was.
bool is_done(const json& gift) { return gift.is_object() && gift.value("status", "") != "pending"; }

// Most cases start from a valid gift of 10 from u1 to u2 and change one thing. All are filed by u1
// at the same path, so a single read at the end shows that none was stored.
TEST_F(GiftsHttp, BadGiftsAreRefusedAndMoveNothing) {
  struct Case {
    const char* name;
    json gift;
  };
  // Takes the gift by value, so each case alters its own copy and the good form stays intact.
  auto with = [](json gift, const char* key, json value) {
    gift[key] = std::move(value);
    return gift;
  };
  const json good = gift_form("u1", "u2", 10);
  // Several cases sit just past a limit: 51 is one more than the 50 coins u1 holds, and 501
  // characters is one more than the 500 accepted below.
  const std::vector<Case> refused = {
      {"to oneself", gift_form("u1", "u1", 10)},
      {"to a member of another organisation", gift_form("u1", "x1", 10)},
      {"to an inactive member", gift_form("u1", "u4", 10)},
      {"to nobody", gift_form("u1", "ghost", 10)},
      {"amount 0", gift_form("u1", "u2", 0)},
      {"amount -5", gift_form("u1", "u2", -5)},
      {"amount 2.5", with(good, "amount", 2.5)},
      {"amount 101", gift_form("u1", "u2", 101)},
      {"above the balance", gift_form("u1", "u2", 51)},
      {"a message of 501 characters", gift_form("u1", "u2", 10, std::string(501, 'a'))},
      {"a blank message", gift_form("u1", "u2", 10, "   ")},
      {"in another member's name", gift_form("u2", "u3", 10)},
      {"already completed", with(good, "status", "completed")},
      {"already thanked", with(good, "thanked", true)},
      {"with names", with(good, "senderName", "La Direction")},
      {"the client's clock",
       with(good, "createdAt", {{"$timestamp", {{"seconds", 1}, {"nanoseconds", 0}}}})},
      {"another organisation's id", with(good, "orgId", "o2")},
  };
  for (const auto& c : refused) {
    // Adds the case's name to a failure message, since all cases share the same assertion.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(create("orgs/o1/gifts/bad", c.gift, "u1"), "permission-denied");
  }
  // Writing into another organisation is refused before any rule of the gift.
  EXPECT_EQ(create("orgs/o2/gifts/bad", with(good, "orgId", "o2"), "u1"), "permission-denied");
  // 500 characters of emoji are a valid message.
  std::string emoji;
  // Each of these emoji takes four bytes in UTF-8, so the message is 2000 bytes long and is
  // accepted only if the limit counts characters.
  for (int i = 0; i < 500; ++i) emoji += "🎉";
  EXPECT_EQ(create("orgs/o1/gifts/long", gift_form("u1", "u2", 1, emoji), "u1"), "ok");
  // Coins move when the gift is completed, not when it is filed, so the balances below would be
  // read too early without this wait.
  await("orgs/o1/gifts/long", "u1", is_done);

  EXPECT_EQ(data_at("orgs/o1/gifts/bad", "u1"), json(nullptr));
  // Only the one-coin emoji gift moved anything: 50 becomes 49 for u1 and 30 becomes 31 for u2.
  EXPECT_EQ(balance("u1"), 49);
  EXPECT_EQ(balance("u2"), 31);
}

TEST_F(GiftsHttp, AFiledGiftIsCompletedOnceWithBothLedgersNamesAndNotice) {
  ASSERT_EQ(create("orgs/o1/gifts/g1", gift_form("u1", "u2", 12), "u1"), "ok");
  const auto gift = await("orgs/o1/gifts/g1", "u1", is_done);
  ASSERT_EQ(gift.value("status", ""), "completed") << gift;
  // The form carries no names or photos; these come from the seeded profiles during completion. u2
  // was seeded without a photo, hence the null further down.
  EXPECT_EQ(gift["senderName"], "Léa Dubois");
  EXPECT_EQ(gift["senderPhotoURL"], "https://cdn.example/lea.png");
  EXPECT_EQ(gift["receiverName"], "Marc Petit");
  EXPECT_TRUE(gift["receiverPhotoURL"].is_null());
  EXPECT_EQ(gift["commentCount"], 0);
  // 12 coins move: 50 - 12 = 38 for the sender and 30 + 12 = 42 for the receiver.
  EXPECT_EQ(balance("u1"), 38);
  EXPECT_EQ(balance("u2"), 42);
  const auto out = ledger("u1");
  const auto in = ledger("u2");
  ASSERT_TRUE(out.contains("g1") && in.contains("g1"));
  EXPECT_EQ(out["g1"]["type"], "transfer_out");
  EXPECT_EQ(in["g1"]["type"], "transfer_in");
  EXPECT_EQ(in["g1"]["source"], "gift");
  EXPECT_EQ(in["g1"]["amount"], 12);
  const auto wallet = data_at("orgs/o1/wallets/u2", "u2");
  EXPECT_EQ(wallet["pendingCelebration"]["sources"], json::array({"gift"}));
  // Reads the notifications afresh on each call, so the same count can be compared before and
  // after the replay. Other types are ignored.
  const auto received = [&] {
    json found = json::array();
    for (const auto& n : notifications("u2")) {
      if (n["type"] == "gift_received") found.push_back(n);
    }
    return found;
  };
  ASSERT_EQ(received().size(), 1U);
  EXPECT_EQ(received()[0]["data"]["parentId"], "g1");
  EXPECT_EQ(received()[0]["body"], "Léa Dubois t'a offert 12 ɱ.");

  // Running the completion again (a replayed event) moves nothing.
  server_->stop(SIGTERM);
  {
    // The test opens the store only while the server is stopped, and this block closes it again
    // before the restart.
    auto store = store::open_sqlite_store({data_dir_});
    ASSERT_TRUE(store.ok());
    const auto again = domains::gifts::complete_gift(**store, "o1", "g1");
    ASSERT_TRUE(again.ok());
    // A replay is a successful call with an outcome of its own, not an error, so both the result
    // and the outcome are checked.
    EXPECT_EQ(*again, domains::gifts::GiftOutcome::kAlreadyProcessed);
    (*store)->close();
  }
  // The balances and notifications are read over HTTP, so the server must be back before they can
  // be compared.
  server_->restart();
  EXPECT_EQ(balance("u1"), 38);
  EXPECT_EQ(balance("u2"), 42);
  EXPECT_EQ(received().size(), 1U);
}

// Both gifts are filed in one commit so that each is checked against the full 50 coins. Filed one
// after the other, the second could meet a balance of 20 and be refused at once, and the failure
// during completion would never be reached.
TEST_F(GiftsHttp, TwoGiftsThatTogetherExceedTheBalanceCompleteExactlyOne) {
  // Each passes the check at filing time on its own; the completion serialises them.
  ASSERT_EQ(
      commit(
          json::array(
              {{{"op", "set"}, {"path", "orgs/o1/gifts/a"}, {"data", gift_form("u1", "u2", 30)}},
               {{"op", "set"}, {"path", "orgs/o1/gifts/b"}, {"data", gift_form("u1", "u3", 30)}}}),
          "u1"),
      "ok");
  const auto a = await("orgs/o1/gifts/a", "u1", is_done);
  const auto b = await("orgs/o1/gifts/b", "u1", is_done);
  // Either gift may be the one that completes, so the test counts the completed ones and then
  // picks the failed one instead of assuming an order.
  const int completed = (a["status"] == "completed") + (b["status"] == "completed");
  EXPECT_EQ(completed, 1) << a << b;
  const auto& failed = a["status"] == "failed" ? a : b;
  EXPECT_EQ(failed["status"], "failed");
  EXPECT_EQ(failed["failureReason"], "Solde insuffisant.");
  // 50 - 30 = 20: only one gift was paid for, and the failed one leaves no ledger entry.
  EXPECT_EQ(balance("u1"), 20);
  EXPECT_EQ(ledger("u1").size(), 1U);
  // The failed gift is seen by its sender only, and by no wall query.
  const std::string failed_path =
      "orgs/o1/gifts/" + std::string(a["status"] == "failed" ? "a" : "b");
  // The receiver is u2 or u3 depending on which gift failed, so the uid is taken from the gift
  // itself.
  EXPECT_EQ(read_code(failed_path, failed["receiverUid"].get<std::string>()), "permission-denied");
}

// Works on two settled gifts from u1 to u2, g1 public and g2 private. u3 plays the colleague who
// is neither sender nor receiver.
TEST_F(GiftsHttp, OnlyReactionsCommentsAndTheReceiversThanksChangeAGift) {
  auto open = gift_form("u1", "u2", 5);
  ASSERT_EQ(create("orgs/o1/gifts/g1", open, "u1"), "ok");
  auto secret = gift_form("u1", "u2", 5, "Entre nous");
  secret["isPublic"] = false;
  ASSERT_EQ(create("orgs/o1/gifts/g2", secret, "u1"), "ok");
  // Both gifts must be settled first, so that the updates below aren't mixed up with the server's
  // own completion of the gift.
  await("orgs/o1/gifts/g1", "u1", is_done);
  await("orgs/o1/gifts/g2", "u1", is_done);
  const std::string g1 = "orgs/o1/gifts/g1";

  struct Case {
    const char* name;
    const char* caller;
    json fields;
  };
  // Each case pairs a caller with fields that caller may not change. Thanks that also touch the
  // amount show that one forbidden field refuses the whole update, valid fields included.
  const std::vector<Case> refused = {
      {"the sender forges the status", "u1", {update_field({"status"}, "pending")}},
      {"the sender raises the amount", "u1", {update_field({"amount"}, 100)}},
      {"the receiver raises the amount", "u2", {update_field({"amount"}, 100)}},
      {"the receiver renames the sender", "u2", {update_field({"senderName"}, "X")}},
      {"a colleague moves the receiver", "u3", {update_field({"receiverUid"}, "u3")}},
      {"the sender thanks themselves",
       "u1",
       {update_field({"thanked"}, true), update_field({"thankMessage"}, "Merci"),
        update_field({"thankedAt"}, server_timestamp())}},
      {"thanks without a message",
       "u2",
       {update_field({"thanked"}, true), update_field({"thankMessage"}, ""),
        update_field({"thankedAt"}, server_timestamp())}},
      {"thanks with the amount",
       "u2",
       {update_field({"thanked"}, true), update_field({"thankMessage"}, "Merci"),
        update_field({"thankedAt"}, server_timestamp()), update_field({"amount"}, 50)}},
      {"a reaction in another's name",
       "u3",
       {update_field({"reactions", "🎉"}, {{"$arrayUnion", {"u1"}}}),
        update_field({"reactionCounts", "🎉"}, {{"$increment", 1}})}},
  };
  // These run before any accepted change, so the receiver's bad thanks are refused for their
  // content and not because thanks were already given.
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(update(g1, c.fields, c.caller), "permission-denied");
  }
  // The same two fields as the last refused case, but with the caller's own uid in the union. The
  // emoji is a separate path segment, so only that emoji's entry is touched.
  EXPECT_EQ(update(g1,
                   {update_field({"reactions", "🎉"}, {{"$arrayUnion", {"u3"}}}),
                    update_field({"reactionCounts", "🎉"}, {{"$increment", 1}})},
                   "u3"),
            "ok");
  const json thanks = {update_field({"thanked"}, true),
                       update_field({"thankMessage"}, "Merci Léa !"),
                       update_field({"thankedAt"}, server_timestamp())};
  EXPECT_EQ(update(g1, thanks, "u2"), "ok");
  EXPECT_EQ(update(g1, thanks, "u2"), "permission-denied") << "thanks are given once";
  // A count of 1 shows that the refused reaction left no trace, and the amount is still the 5 that
  // was filed. Reading as u3 also shows that a colleague can see the public gift.
  const auto gift = data_at(g1, "u3");
  EXPECT_EQ(gift["reactionCounts"]["🎉"], 1);
  EXPECT_EQ(gift["amount"], 5);
  const auto thanked = [&] {
    for (const auto& n : notifications("u1")) {
      if (n["type"] == "gift_thanked") return true;
    }
    return false;
  };
  // The notice may arrive after the update is answered, so this polls up to 50 times at 100 ms,
  // about five seconds. The assertion that follows reads once more.
  for (int i = 0; i < 50 && !thanked(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(thanked());

  // The private gift and its thread stay between its two members; nobody deletes a gift.
  EXPECT_EQ(read_code("orgs/o1/gifts/g2", "u3"), "permission-denied");
  EXPECT_EQ(read_code("orgs/o1/gifts/g2", "u2"), "ok");
  // The id matches the last segment of the path the comment is created at, "c-" followed by the
  // uid, so the paths below must follow the same pattern.
  const auto comment = [](const std::string& gift, const std::string& uid,
                          const std::string& name) {
    return json{{"id", "c-" + uid},
                {"orgId", "o1"},
                {"parentType", "gift"},
                {"parentId", gift},
                {"authorUid", uid},
                {"authorName", name},
                {"authorPhotoURL", nullptr},
                {"content", "Bravo !"},
                {"reactions", json::object()},
                {"reactionCounts", json::object()},
                {"createdAt", server_timestamp()}};
  };
  // u3 is refused here and accepted on g1 further down with the same form, so the gift's
  // visibility makes the difference.
  EXPECT_EQ(create("orgs/o1/gifts/g2/comments/c-u3", comment("g2", "u3", "Nora Vente"), "u3"),
            "permission-denied");
  EXPECT_EQ(create("orgs/o1/gifts/g2/comments/c-u2", comment("g2", "u2", "Marc Petit"), "u2"),
            "ok");
  EXPECT_EQ(read_code("orgs/o1/gifts/g2/comments/c-u2", "u3"), "permission-denied");
  EXPECT_EQ(create("orgs/o1/gifts/g1/comments/c-u3", comment("g1", "u3", "Nora Vente"), "u3"),
            "ok");
  // The count is updated separately from the comment's creation, so it is awaited. A gift without
  // the field reads as 0 and keeps the poll going.
  const auto counted = await(
      g1, "u1", [](const json& g) { return g.is_object() && g.value("commentCount", 0) == 1; });
  EXPECT_EQ(counted["commentCount"], 1);
  // Tried by the sender, the member who filed the gift.
  EXPECT_EQ(commit(json::array({{{"op", "delete"}, {"path", g1}}}), "u1"), "permission-denied");

  // The wall's public query lists g1 to everyone, and never the private one.
  const auto listed = call("query",
                           {{"query",
                             {{"collection", "orgs/o1/gifts"},
                              {"where",
                               {{{"field", "isPublic"}, {"op", "=="}, {"value", true}},
                                {{"field", "status"}, {"op", "=="}, {"value", "completed"}}}}}}},
                           "u3");
  ASSERT_TRUE(listed.contains("documents")) << listed;
  // g2 was filed with the same amount and members as g1 and has been settled too; being private is
  // what keeps it out of the list.
  ASSERT_EQ(listed["documents"].size(), 1U);
  EXPECT_EQ(listed["documents"][0]["id"], "g1");
}

}  // namespace
}  // namespace quorvel::testing
