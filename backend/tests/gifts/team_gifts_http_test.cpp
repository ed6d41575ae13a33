// Team gifts ("cagnottes") through a real server: forged pots refused, the activation (targets,
// names), the beneficiary kept out until the pot is sent, every bad contribution refused with
// nothing moved, retries that move nothing, sending once, and the single thank-you.
#include "gifts/gifts_fixture.h"
#include "support/documents.h"
#include "support/seeded_data.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace quorvel::testing {
namespace {

using nlohmann::json;

using functions::server_timestamp;
// The cast comes before the multiplication, so the result, 604800 seconds, is a 64-bit value that
// can be added to now(). A deadline this far ahead stays in the future for the whole test.
constexpr std::int64_t kWeek = std::int64_t{7} * 86400;

// Whole seconds, so a deadline of now() + n really falls between n - 1 and n seconds away.
std::int64_t now() { return std::time(nullptr); }

// Predicate for await(). The is_object() test must come first: value() throws on anything that is
// not an object, such as the null that data_at() gives where there is nothing to read.
bool is_active(const json& pot) { return pot.is_object() && pot.value("status", "") == "active"; }

// Builds the arguments of contributeToTeamGift for organisation o1. No contributor is named here:
// the backend has to take it from the caller's token, which is why the tests choose the caller
// separately.
json contribution(const std::string& pot, std::int64_t amount, const json& message = "Bravo !") {
  return {{"orgId", "o1"}, {"teamGiftId", pot}, {"amount", amount}, {"message", message}};
}

// Each case starts from a valid form and spoils one thing. The next test creates the same form
// unspoiled, as the same u1, and gets "ok", so a refusal here comes from the forged part and not
// from the form.
TEST_F(GiftsHttp, ForgedPotsAreRefused) {
  struct Case {
    const char* name;
    std::function<void(json&)> forge;
  };
  // The uids only make sense with u1 as the caller: "for oneself" names u1, while u4 is inactive
  // and x1 belongs to another organisation. Fields that the backend fills in, such as the total,
  // the targets and the organiser's name, are refused even with plausible values.
  const std::vector<Case> refused = {
      {"already active", [](json& p) { p["status"] = "active"; }},
      {"already sent", [](json& p) { p["status"] = "sent"; }},
      {"a total", [](json& p) { p["totalAmount"] = 500; }},
      {"contributions", [](json& p) { p["contributionCount"] = 3; }},
      {"chosen targets", [](json& p) { p["targetUids"] = {"u2"}; }},
      {"in another organiser's name", [](json& p) { p["organizerUid"] = "u2"; }},
      {"an organiser name", [](json& p) { p["organizerName"] = "La Direction"; }},
      {"for oneself", [](json& p) { p["beneficiaryUid"] = "u1"; }},
      {"for an inactive member", [](json& p) { p["beneficiaryUid"] = "u4"; }},
      {"for another organisation's member", [](json& p) { p["beneficiaryUid"] = "x1"; }},
      {"a past deadline",
       [](json& p) {
         // One second after the epoch, so it is past whatever the clock of the machine says.
         p["deadline"] = {{"$timestamp", {{"seconds", 1}, {"nanoseconds", 0}}}};
       }},
      {"a name of 81 characters", [](json& p) { p["name"] = std::string(81, 'a'); }},
      {"an untrimmed name", [](json& p) { p["name"] = " Nora"; }},
      {"an empty invitation", [](json& p) { p["introMessage"] = ""; }},
      {"an unknown occasion", [](json& p) { p["occasionType"] = "wedding"; }},
      {"services without services", [](json& p) { p["audienceType"] = "services"; }},
      {"organisation with people", [](json& p) { p["audienceUserIds"] = {"u2"}; }},
      {"already sent once", [](json& p) { p["sendProcessed"] = true; }},
      {"a missing field", [](json& p) { p.erase("reminderSent"); }},
      {"an extra field", [](json& p) { p["pinned"] = true; }},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    // A new form for each case: forge() edits in place, and a shared form would pile up the
    // changes of the earlier cases and hide which one was refused.
    auto pot = pot_form(now() + kWeek);
    c.forge(pot);
    EXPECT_EQ(create("orgs/o1/teamGifts/bad", pot, "u1"), "permission-denied");
  }
  // One read is enough for the whole table because the cases share this path: a pot let through by
  // any of them would still be here.
  EXPECT_EQ(data_at("orgs/o1/teamGifts/bad", "u1"), json(nullptr));
}

// One long scenario whose steps depend on each other, since balances carry over. u2 goes from 30
// to 10, u1 from 50 to 35, and the 20 + 15 they give reach u3 as 35. Adding or moving a
// contribution changes the sums expected further down.
TEST_F(GiftsHttp, APotIsCollectedSentOnceAndThankedOnce) {
  const std::string pot = "orgs/o1/teamGifts/p1";
  ASSERT_EQ(create(pot, pot_form(now() + kWeek), "u1"), "ok");
  // Creating the pot only files it; the backend makes it active afterwards, so the test has to
  // wait for the status before it looks at the targets.
  const auto active = await(pot, "u1", is_active);
  // Fatal on purpose: the lines below index a const json, and looking up a missing key that way is
  // undefined in nlohmann::json.
  ASSERT_TRUE(is_active(active)) << active;
  // Active members of the organisation, never the beneficiary (u3) nor the inactive u4.
  EXPECT_EQ(active["targetUids"], json::array({"u1", "u2", "u5"}));
  // The organiser u1 counts among the targets, so three people and not two.
  EXPECT_EQ(active["targetCount"], 3);
  // The name and the photo come from the backend: a form that brings its own organizerName is
  // refused by the previous test.
  EXPECT_EQ(active["organizerName"], "Léa Dubois");
  EXPECT_EQ(active["organizerPhotoURL"], "https://cdn.example/lea.png");
  // The notification is not assumed to be there as soon as the pot is active, so it is polled: 50
  // tries 100 ms apart, about five seconds plus the time of the calls.
  bool told = false;
  for (int i = 0; i < 50 && !told; ++i) {
    // The "told ||" keeps a match found earlier in the list from being overwritten by a later
    // notification of another type.
    for (const auto& n : notifications("u2")) told = told || n["type"] == "teamgift_created";
    if (!told) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(told);

  // The surprise: the beneficiary reads neither the pot nor its contributions before it is sent.
  EXPECT_EQ(read_code(pot, "u3"), "permission-denied");
  // Nobody but the backend changes a pot once filed.
  EXPECT_EQ(update(pot, json::array({update_field({"status"}, "sent")}), "u1"),
            "permission-denied");
  // Tried as the organiser, who has the most rights over the pot among the members: the total may
  // only move through contributions.
  EXPECT_EQ(update(pot, json::array({update_field({"totalAmount"}, 999)}), "u1"),
            "permission-denied");
  // Here u2 tries to take the pot over by naming itself organiser, which would also give it the
  // right to send.
  EXPECT_EQ(update(pot, json::array({update_field({"organizerUid"}, "u2")}), "u2"),
            "permission-denied");
  EXPECT_EQ(commit(json::array({{{"op", "delete"}, {"path", pot}}}), "u1"), "permission-denied");
  // Even the contributor's own entry cannot be written directly. The 500 claimed here is far above
  // u2's balance of 30, and a plain document write would record it without a debit.
  EXPECT_EQ(create(pot + "/contributions/u2",
                   {{"contributorUid", "u2"}, {"amount", 500}, {"message", "x"}}, "u2"),
            "permission-denied");

  // The caller is part of the case, because several refusals depend on who asks and not on what is
  // sent.
  struct Case {
    const char* name;
    const char* caller;
    json data;
    const char* code;
  };
  // Takes its json by value and returns the changed copy, so base stays intact and calls can be
  // nested to set several fields, as the media cases do.
  auto with = [](json data, const char* key, json value) {
    data[key] = std::move(value);
    return data;
  };
  // Valid for u2 as it stands: 10 is within the balance of 30. Each case derived from it is
  // refused for the field or the caller that differs.
  const auto base = contribution("p1", 10);
  // The expected codes also fix the order of the checks. 501 is above u2's balance too, yet must
  // answer invalid-argument, while 31, one more than the balance of 30, passes the range check and
  // fails on the balance with failed-precondition. A message of two spaces counts as empty.
  const std::vector<Case> refused = {
      {"amount 0", "u2", contribution("p1", 0), "invalid-argument"},
      {"amount -5", "u2", contribution("p1", -5), "invalid-argument"},
      {"amount 2.5", "u2", with(base, "amount", 2.5), "invalid-argument"},
      {"amount 501", "u2", contribution("p1", 501), "invalid-argument"},
      {"above the balance", "u2", contribution("p1", 31), "failed-precondition"},
      {"an empty message", "u2", contribution("p1", 10, "  "), "invalid-argument"},
      {"a message of 501 characters", "u2", contribution("p1", 10, std::string(501, 'a')),
       "invalid-argument"},
      {"the beneficiary", "u3", base, "permission-denied"},
      {"the same pot id in one's own organisation", "x1", with(base, "orgId", "o2"), "not-found"},
      {"a foreign organisation named", "x1", base, "permission-denied"},
      {"an unknown pot", "u2", contribution("nope", 10), "not-found"},
      {"a media of someone else's folder", "u2",
       with(with(with(base, "mediaURL", "https://evil.example/x.jpg"), "mediaPath",
                 "orgs/o1/teamGifts/p1/contributions/u1/contribution_1.jpg"),
            "mediaType", "photo"),
       "invalid-argument"},
      {"a media of another type", "u2",
       with(with(with(base, "mediaURL", "x"), "mediaPath", "y"), "mediaType", "audio"),
       "invalid-argument"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const auto answer = function("contributeToTeamGift", c.data, c.caller);
    EXPECT_EQ(code_of(answer), c.code) << answer;
    // The client needs a text to show, so a bare code is not enough.
    EXPECT_FALSE(message_of(answer).empty());
  }
  // Checked once after the table: most cases are called by u2, and a debit made by any of them
  // would have lowered the 30.
  EXPECT_EQ(balance("u2"), 30);

  // A contribution, sent three times (the client's retries): one debit.
  for (int i = 0; i < 3; ++i) {
    // The pot, the amount and the message are identical each time, which is what lets the backend
    // answer "ok" again as a retry. Three real debits of 20 would need 60, twice what u2 has.
    EXPECT_EQ(code_of(function("contributeToTeamGift",
                               contribution("p1", 20, "Joyeux anniversaire"), "u2")),
              "ok");
  }
  // Another amount and message from the same member is no retry but a second contribution, and it
  // is refused even though the 10 left would cover the 5.
  const auto second = function("contributeToTeamGift", contribution("p1", 5, "Encore"), "u2");
  EXPECT_EQ(code_of(second), "failed-precondition");
  EXPECT_EQ(message_of(second), "Vous avez déjà contribué à cette cagnotte.");
  EXPECT_EQ(code_of(function("contributeToTeamGift", contribution("p1", 15), "u1")), "ok");
  // 30 - 20: neither the two retries nor the refused 5 was debited.
  EXPECT_EQ(balance("u2"), 10);
  EXPECT_EQ(balance("u1"), 35);
  // The entry's key is built from the pot's id, so a member has one fixed place in the ledger for
  // a given pot, whatever the number of calls.
  EXPECT_EQ(ledger("u2")["teamgift_p1"]["source"], "teamgift_contribute");
  auto filled = data_at(pot, "u1");
  // 20 from u2 and 15 from u1. With the retries counted it would be 75, and the count below 4
  // instead of 2.
  EXPECT_EQ(filled["totalAmount"], 35);
  EXPECT_EQ(filled["contributionCount"], 2);
  // The call carried no contributor name; the one stored here was looked up by the backend.
  const auto mine = data_at(pot + "/contributions/u2", "u2");
  EXPECT_EQ(mine["contributorName"], "Marc Petit");
  EXPECT_EQ(mine["amount"], 20);
  // The pot is filled but not sent yet, so the beneficiary is still kept away from the messages.
  EXPECT_EQ(read_code(pot + "/contributions/u2", "u3"), "permission-denied");

  // Only the organiser sends; the pot pays once whatever the retries.
  EXPECT_EQ(code_of(function("sendTeamGift", {{"orgId", "o1"}, {"teamGiftId", "p1"}}, "u2")),
            "permission-denied");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(code_of(function("sendTeamGift", {{"orgId", "o1"}, {"teamGiftId", "p1"}}, "u1")),
              "ok");
  }
  // The whole total, paid once: three payouts would give 105.
  EXPECT_EQ(balance("u3"), 35);
  EXPECT_EQ(ledger("u3")["teamgift_payout_p1"]["source"], "teamgift_payout");
  // Read as u3 on purpose: the same read was refused before the sending.
  const auto sent = data_at(pot, "u3");
  EXPECT_EQ(sent["status"], "sent");
  EXPECT_EQ(sent["sendProcessed"], true);
  // u5 has not contributed yet and can afford 5, so the refusal can only come from the pot having
  // been sent.
  const auto late = function("contributeToTeamGift", contribution("p1", 5), "u5");
  EXPECT_EQ(code_of(late), "failed-precondition");
  EXPECT_EQ(message_of(late), "Cette cagnotte a déjà été envoyée.");
  EXPECT_EQ(balance("u5"), 20);
  // A retry of a contribution committed before the sending still answers ok, and moves nothing.
  EXPECT_EQ(code_of(function("contributeToTeamGift", contribution("p1", 20, "Joyeux anniversaire"),
                             "u2")),
            "ok");
  // Still 10. The retry has to be recognised before the status of the pot is looked at, or it
  // would get the same refusal as u5.
  EXPECT_EQ(balance("u2"), 10);
  // The wallet tells the client what to celebrate; "teamgift" appears once although sendTeamGift
  // was called three times.
  const auto wallet = data_at("orgs/o1/wallets/u3", "u3");
  EXPECT_EQ(wallet["pendingCelebration"]["sources"], json::array({"teamgift"}));

  // One thank-you, by the beneficiary only.
  const json thanks = {
      {"beneficiaryUid", "u3"}, {"message", "Merci à tous !"}, {"createdAt", server_timestamp()}};
  // Refused although the pot is sent and the form names its own caller: u1 is the organiser, not
  // the beneficiary.
  EXPECT_EQ(
      create(pot + "/thankYou/message",
             {{"beneficiaryUid", "u1"}, {"message", "Merci"}, {"createdAt", server_timestamp()}},
             "u1"),
      "permission-denied");
  // Same author and same content as the accepted call just below; only the document id differs.
  // Allowing the single id "message" is what limits a pot to one thank-you.
  EXPECT_EQ(create(pot + "/thankYou/other", thanks, "u3"), "permission-denied");
  EXPECT_EQ(create(pot + "/thankYou/message", thanks, "u3"), "ok");
  // A plain set would replace the stored text if it were allowed, so this covers editing the
  // thank-you after the fact.
  EXPECT_EQ(
      commit(json::array({{{"op", "set"}, {"path", pot + "/thankYou/message"}, {"data", thanks}}}),
             "u3"),
      "permission-denied");
  EXPECT_EQ(data_at(pot + "/thankYou/message", "u2")["message"], "Merci à tous !");
}

// Uses a real deadline a few seconds away, so the steps are timed: the pot must be created,
// activated and given its first contribution before the deadline, and the rest must happen after
// it.
TEST_F(GiftsHttp, ThanksWaitForTheSendingAndContributionsStopAtTheDeadline) {
  const std::string pot = "orgs/o1/teamGifts/p2";
  // Long enough for the activation and Léa's contribution, short enough to wait out. On a machine
  // that needs more than this for those steps, her contribution would be refused as late.
  auto form = pot_form(now() + 3);
  form["audienceType"] = "services";
  form["audienceServiceIds"] = {"sales"};
  // The beneficiary becomes u2, which leaves u3 free to be a target.
  form["beneficiaryUid"] = "u2";
  ASSERT_EQ(create(pot, form, "u1"), "ok");
  const auto active = await(pot, "u1", is_active);
  // The "sales" subtree holds Nora (in "north"); the inactive u4 is left out.
  EXPECT_EQ(active["targetUids"], json::array({"u3"}));
  // The caller and the document id are the right ones here; what is lacking is the sending.
  EXPECT_EQ(
      create(pot + "/thankYou/message",
             {{"beneficiaryUid", "u2"}, {"message", "Merci"}, {"createdAt", server_timestamp()}},
             "u2"),
      "permission-denied");
  // Léa organises without being in the audience: she may still contribute.
  EXPECT_EQ(code_of(function("contributeToTeamGift", contribution("p2", 5), "u1")), "ok");
  // One second more than the deadline's distance, so it is past even if the steps above took no
  // time.
  std::this_thread::sleep_for(std::chrono::seconds(4));
  // u3 is the target and has not contributed, so nothing but the deadline stands in the way. The
  // call does not wait for the status to become "closed": the refusal must hold in either state.
  const auto late = function("contributeToTeamGift", contribution("p2", 5), "u3");
  EXPECT_EQ(code_of(late), "failed-precondition");
  EXPECT_EQ(message_of(late), "La date limite de cette cagnotte est passée.");
  // Closing is done by the backend on its own, some time after the deadline, hence the wait.
  const auto closed =
      await(pot, "u1", [](const json& p) { return p.is_object() && p["status"] == "closed"; });
  EXPECT_EQ(closed["status"], "closed");
  // A closed pot with a contribution is still sent by its organiser.
  EXPECT_EQ(code_of(function("sendTeamGift", {{"orgId", "o1"}, {"teamGiftId", "p2"}}, "u1")), "ok");
  // The 30 u2 had plus Léa's 5. Had the late contribution been taken, it would be 40.
  EXPECT_EQ(balance("u2"), 35);
}

}  // namespace
}  // namespace quorvel::testing

namespace quorvel::testing {
namespace {

// Follows a media from the upload to the stored contribution. The upload checks who owns the
// folder and the declared type; contributeToTeamGift then checks the path again, since the client
// sends it back as plain data.
TEST_F(GiftsHttp, AContributionCarriesAPhotoOrVideoOfTheContributorsOwnFolder) {
  const std::string pot = "orgs/o1/teamGifts/p3";
  ASSERT_EQ(create(pot, pot_form(std::time(nullptr) + std::int64_t{7} * 86400), "u1"), "ok");
  // The returned pot is not needed; the call is there to hold the test until contributions are
  // open.
  await(pot, "u1", [](const json& p) { return p.is_object() && p["status"] == "active"; });
  // The body is the same few bytes each time, so the answers differ only by the caller, the path
  // and the declared type. The name goes into the query string as it is and must already be
  // percent-encoded.
  const auto upload = [&](const std::string& uid, const std::string& name,
                          const std::string& type) {
    return http_request(server_->port(), "POST", "/v1/storage/upload?name=" + name, "bytes",
                        {"Authorization: Bearer " + tokens_.at(uid), "Content-Type: " + type});
  };
  // %2F is an encoded slash: decoded, this is the mediaPath given further down. Plain and encoded
  // forms must be kept in step.
  const std::string mine = "orgs%2Fo1%2FteamGifts%2Fp3%2Fcontributions%2Fu2%2Fcontribution_1.mp4";
  EXPECT_EQ(upload("u1", mine, "video/mp4").status, 403) << "another member's folder";
  EXPECT_EQ(upload("u2", mine, "text/html").status, 400) << "neither photo nor video";
  // The .mp4 ending does not help: the declared content type decides.
  EXPECT_EQ(upload("u2", mine, "application/octet-stream").status, 400);
  const auto stored = upload("u2", mine, "video/mp4");
  ASSERT_EQ(stored.status, 200) << stored.body;
  const auto answer = json::parse(stored.body);
  // Accepts either spelling of the key; with neither present the result is empty and the assertion
  // below stops the test.
  const std::string url = answer.value("downloadURL", answer.value("downloadUrl", ""));
  ASSERT_FALSE(url.empty()) << stored.body;

  auto data = contribution("p3", 5, "En vidéo !");
  data["mediaURL"] = url;
  data["mediaPath"] = "orgs/o1/teamGifts/p3/contributions/u2/contribution_1.mp4";
  data["mediaType"] = "video";
  // The forged path lies in u2's own area, but in the avatar folder and not in the contribution
  // folder of this pot, while the address stays the valid one. Owning the file is therefore not
  // enough.
  auto forged = data;
  forged["mediaPath"] = "orgs/o1/users/u2/avatar/a.png";
  EXPECT_EQ(code_of(function("contributeToTeamGift", forged, "u2")), "invalid-argument");
  // Sent after the forged call: its success also shows that the refusal did not use up u2's single
  // contribution.
  const auto accepted = function("contributeToTeamGift", data, "u2");
  EXPECT_EQ(code_of(accepted), "ok") << accepted << url;
  // Read as u1, another member, since the media is meant to be seen by more than its contributor.
  const auto entry = data_at(pot + "/contributions/u2", "u1");
  EXPECT_EQ(entry["mediaURL"], url);
  EXPECT_EQ(entry["mediaType"], "video");
}

}  // namespace
}  // namespace quorvel::testing
