// Invitations in-process with a controllable clock: acceptance, re-sending and the sweep.
#include "domains/people/invitations.h"
#include "admin/platform.h"
#include "store/store.h"
#include "support/documents.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using nlohmann::json;
using quorvel::functions::Invitations;
using quorvel::functions::OrganisationAdmin;
using quorvel::functions::timestamp_seconds;

namespace {

// Runs the invitation functions in this process, on a SQLite store and a platform opened in a
// temporary directory made for the test. The clock they read is the now_ field, so a test moves it
// forward to reach a reminder, an expiry or the next day without waiting. The code of an
// invitation is taken from the mail queued in the platform's outbox, then handed to summary or
// accept as a guest following the link would do. Results are checked in the stored invitation, in
// the accounts and in the outbox.
constexpr std::int64_t kDay = std::int64_t{24} * 3600;
// An arbitrary fixed instant in seconds: the dates of the tests are counted from it, so the day
// they run on does not matter.
constexpr std::int64_t kStart = 1'800'000'000;

class InvitationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's own name is part of the directory, which keeps tests of the same run apart.
    dir_ = fs::temp_directory_path() /
           ("quorvel-invitations-" +
            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The same seed and test give the same path again, so leftovers of an interrupted run are
    // cleared before anything is opened there.
    fs::remove_all(dir_);
    auto platform =
        quorvel::admin::Platform::open(quorvel::admin::PlatformSettings::from_environment(dir_));
    ASSERT_TRUE(platform.ok());
    platform_ = std::move(platform).value();
    auto store = quorvel::store::open_sqlite_store({dir_});
    ASSERT_TRUE(store.ok());
    store_ = std::move(*store);
    // The order matters: admin_ is built on store_, then invitations_ on admin_ and the platform's
    // services.
    admin_ = std::make_unique<OrganisationAdmin>(*store_, platform_->accounts());
    // The last argument captures the fixture and reads now_ at the moment of each call, so a later
    // change of now_ takes effect without building the object again.
    invitations_ = std::make_unique<Invitations>(*admin_, platform_->accounts(), platform_->codes(),
                                                 platform_->outbox(), nullptr, "https://q.test",
                                                 [this] { return now_; });
    ASSERT_TRUE(admin_->put_organisation({.id = "acme", .name = "Acme"}).ok());
    // The default caller of resend. It has to be a member of acme, since a uid unknown there is
    // refused with permission-denied.
    quorvel::functions::MemberSpec colleague;
    colleague.uid = "colleague";
    colleague.email = "colleague@acme.fr";
    ASSERT_TRUE(admin_->add_member("acme", colleague).ok());
  }

  void TearDown() override {
    // Dropped first, while the store and the platform it was built on are still there; the files
    // are deleted last.
    invitations_.reset();
    store_->close();
    platform_.reset();
    fs::remove_all(dir_);
  }

  // Returns an empty id on failure. It uses EXPECT because ASSERT can only return from a void
  // function.
  std::string invite(const std::string& email) {
    auto id = invitations_->invite("acme", {.email = email, .first_name = "Margaux"});
    EXPECT_TRUE(id.ok());
    return id.ok() ? id.value() : "";
  }

  // Reads the stored document afresh on each call; a missing one comes back as null JSON.
  json invitation(const std::string& id) {
    return quorvel::functions::Documents(admin_->store())
        .get("orgs/acme/invitations/" + id)
        .value()
        .value_or(json());
  }

  // The code of the last mail: the link ends with it.
  std::string last_code() {
    // Looks one second past now_ and takes the last of at most 100 mails, so it has to be called
    // before another mail is queued.
    auto mails = platform_->outbox().due(now_ + 1, 100);
    EXPECT_FALSE(mails.empty());
    const auto& text = mails.back().message.text;
    // Skips the 5 characters of "code=" and stops at the first space or line break. In
    // "x?code=AB7" followed by a line break, start is 7, the end is 10 and the code has 3
    // characters. With nothing after the code, the length is larger than the rest and substr stops
    // at the end of the text.
    const auto start = text.find("code=") + 5;
    return text.substr(start, text.find_first_of(" \r\n", start) - start);
  }

  // The organisation passed is fixed to acme while data carries an orgId of its own, so a test can
  // make the two disagree.
  quorvel::Result<json> resend(const json& data, const std::string& caller = "colleague") {
    return invitations_->resend(caller, "acme", data);
  }

  fs::path dir_;
  std::int64_t now_ = kStart;
  std::unique_ptr<quorvel::admin::Platform> platform_;
  std::unique_ptr<quorvel::store::Store> store_;
  std::unique_ptr<OrganisationAdmin> admin_;
  std::unique_ptr<Invitations> invitations_;
};

TEST_F(InvitationsTest, AcceptingCreatesTheMemberOnceAndUsesTheLink) {
  const auto id = invite("Margaux@Acme.fr");
  const auto code = last_code();
  ASSERT_TRUE(invitations_->summary(code).has_value());
  EXPECT_EQ(invitations_->summary(code)->organisation_name, "Acme");

  // A refused password leaves the link usable.
  EXPECT_EQ(code_name(invitations_->accept(code, "court").code()), "invalid-argument");
  ASSERT_TRUE(invitations_->accept(code, "Motdepasse-solide-1").ok());

  // Invited with capitals, found in lower case: the case of the address must not matter.
  const auto account = platform_->accounts().find_by_email("margaux@acme.fr");
  ASSERT_TRUE(account.has_value());
  EXPECT_EQ(account->claims["orgId"], "acme");
  const auto profile =
      quorvel::functions::Documents(admin_->store()).get("orgs/acme/users/" + account->uid).value();
  ASSERT_TRUE(profile.has_value());
  EXPECT_EQ((*profile)["firstName"], "Margaux");
  EXPECT_EQ(invitation(id)["status"], "accepted");
  EXPECT_EQ(invitation(id)["uid"], account->uid);

  // The code works for one acceptance: it has no summary any more, and a second password is
  // refused.
  EXPECT_FALSE(invitations_->summary(code).has_value());
  EXPECT_EQ(code_name(invitations_->accept(code, "Motdepasse-solide-2").code()),
            "failed-precondition");
}

TEST_F(InvitationsTest, LinkStopsWorkingWhenTheInvitationExpires) {
  invite("margaux@acme.fr");
  const auto code = last_code();
  // Lands exactly on the last instant of the lifetime, which already counts as expired. No sweep
  // runs here, so the link has to stop by the clock alone.
  now_ += quorvel::functions::kInvitationLifetime;
  EXPECT_FALSE(invitations_->summary(code).has_value());
  EXPECT_EQ(code_name(invitations_->accept(code, "Motdepasse-solide-1").code()),
            "failed-precondition");
  // A refused acceptance must not leave an account behind.
  EXPECT_FALSE(platform_->accounts().find_by_email("margaux@acme.fr").has_value());
}

TEST_F(InvitationsTest, SweepSendsTwoRemindersThenExpires) {
  const auto id = invite("margaux@acme.fr");
  // Counted after the invitation's own mail, so the difference at the end is the reminders alone.
  const auto mails_before = platform_->outbox().pending_count();
  struct Step {
    std::int64_t at;
    std::size_t reminders;
    const char* status;
  };
  // The rows follow one invitation through six sweeps, so they must stay in order of time. The
  // number of reminders is cumulative: the first goes out on day 2, the second on day 5, and the
  // sweeps of days 3 and 6 must not repeat them.
  for (const auto& step : std::vector<Step>{{kStart + kDay, 0, "pending"},
                                            {kStart + 2 * kDay, 1, "pending"},
                                            {kStart + 3 * kDay, 1, "pending"},
                                            {kStart + 5 * kDay, 2, "pending"},
                                            {kStart + 6 * kDay, 2, "pending"},
                                            {kStart + 7 * kDay, 2, "expired"}}) {
    now_ = step.at;
    ASSERT_TRUE(invitations_->sweep().ok());
    const auto data = invitation(id);
    EXPECT_EQ(data["remindersSent"].size(), step.reminders) << (step.at - kStart) / kDay;
    EXPECT_EQ(data["status"], step.status) << (step.at - kStart) / kDay;
  }
  // Expiry on day 7 sends no mail: six sweeps add exactly two.
  EXPECT_EQ(platform_->outbox().pending_count(), mails_before + 2);
}

TEST_F(InvitationsTest, ResendAnswersEveryRefusalWithItsCode) {
  const auto id = invite("margaux@acme.fr");
  struct Case {
    json data;
    std::string caller;
    std::string code;
  };
  // In order: no fields, no invitationId, a message of 281 characters, an orgId other than the
  // caller's, a caller who is not a member, and an unknown invitation. The rows with a real id are
  // wrong in one point only, so the code can be traced to it.
  const std::vector<Case> cases = {
      {json::object(), "colleague", "invalid-argument"},
      {{{"orgId", "acme"}}, "colleague", "invalid-argument"},
      {{{"orgId", "acme"}, {"invitationId", id}, {"customMessage", std::string(281, 'a')}},
       "colleague",
       "invalid-argument"},
      {{{"orgId", "autre"}, {"invitationId", id}}, "colleague", "permission-denied"},
      {{{"orgId", "acme"}, {"invitationId", id}}, "inconnu", "permission-denied"},
      {{{"orgId", "acme"}, {"invitationId", "absente"}}, "colleague", "not-found"},
  };
  for (const auto& c : cases) {
    auto result = resend(c.data, c.caller);
    ASSERT_FALSE(result.ok()) << c.data.dump();
    EXPECT_EQ(code_name(result.status().code()), c.code) << c.data.dump();
  }
  // A refused request is not recorded as a reminder.
  EXPECT_TRUE(invitation(id)["manualRemindersSent"].empty());
}

TEST_F(InvitationsTest, ResendOncePerDayAndRenewsAnExpiredInvitation) {
  const auto id = invite("margaux@acme.fr");
  const json request = {
      {"orgId", "acme"}, {"invitationId", id}, {"customMessage", "On t'attend !"}};
  ASSERT_TRUE(resend(request).ok());
  EXPECT_NE(platform_->outbox().due(now_ + 1, 100).back().message.text.find("On t'attend !"),
            std::string::npos);
  // The clock has not moved since the first request, so this one falls within the same day.
  EXPECT_EQ(code_name(resend(request).status().code()), "resource-exhausted");

  now_ += 8 * kDay;  // past its expiry, before any sweep
  auto renewed = resend(request);
  ASSERT_TRUE(renewed.ok());
  EXPECT_EQ(renewed.value()["renewed"], true);
  const auto data = invitation(id);
  EXPECT_EQ(data["status"], "pending");
  EXPECT_EQ(data["renewCount"], 1);
  // The first request and the renewal are recorded; the one refused in between is not.
  EXPECT_EQ(data["manualRemindersSent"].size(), 2U);
  // The new lifetime runs from the renewal, not from the old expiry date.
  EXPECT_EQ(timestamp_seconds(data["expiresAt"]), now_ + quorvel::functions::kInvitationLifetime);
  // The new link works.
  EXPECT_TRUE(invitations_->summary(last_code()).has_value());

  ASSERT_TRUE(invitations_->reject("acme", id).ok());
  // Two days later the daily limit no longer applies, so the refusal can only come from the
  // rejected state.
  now_ += 2 * kDay;
  EXPECT_EQ(code_name(resend(request).status().code()), "failed-precondition");
}

}  // namespace
