// Sign-in, refresh and sign-out against a real server process over real sockets.
#include "admin/platform.h"
#include "auth/account_store.h"
#include "auth/id_token.h"
#include "common/base64url.h"
#include "common/clock.h"
#include "support/server_process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::json;
using quorvel::testing::http_request;
using quorvel::testing::ServerProcess;

namespace {

// Runs sign-in, refresh and sign-out over HTTP against a server process, and changes the same
// accounts from the test process through a second Platform on the same data folder. That folder is
// the state both sides share: what with_platform changes must show in the server's next answer,
// without a restart. Tests that need time to pass call rotate_session directly with a chosen
// moment, since the server runs on its own clock. Failed sign-ins are counted per account and per
// client address, so each test starts with a new folder and must stay below those limits unless it
// is testing them.
class SignInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_dir_ = fs::temp_directory_path() /
                ("quorvel-signin-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(data_dir_);
    auto platform = quorvel::admin::Platform::open({data_dir_, std::nullopt});
    ASSERT_TRUE(platform.ok());
    // Stored with capitals on purpose: the tests sign in with other spellings and expect the
    // lower-case form back. The uid is fixed to "lea" so that side changes can name the account.
    auto created = platform.value()->accounts().create(
        {"Lea.Martin@Exemple.fr", "bon-mot-de-passe", {{"orgId", "acme"}}, std::string("lea")});
    ASSERT_TRUE(created.ok()) << created.status().message();
    server_ =
        std::make_unique<ServerProcess>(std::vector<std::string>{"--data-dir", data_dir_.string()});
  }
  void TearDown() override {
    server_.reset();
    fs::remove_all(data_dir_);
  }

  // Returns error answers like successful ones, leaving the check to the caller. `status` is
  // overwritten at each call, so one variable can serve a whole test if it is read before the next
  // request.
  json post(const std::string& target, const json& body, int* status = nullptr) {
    const auto answer = http_request(server_->port(), "POST", target, body.dump(),
                                     {"Content-Type: application/json"});
    if (status) *status = answer.status;
    return json::parse(answer.body);
  }

  // Reads the middle of the three dot-separated parts: in "aaa.bbb.ccc" the dots are at 3 and 7,
  // so it takes 3 characters from 4. The signature is not checked, and the token must be well
  // formed because the decoded value is used directly.
  static json claims_of(const std::string& token) {
    const auto first = token.find('.');
    const auto second = token.find('.', first + 1);
    return json::parse(*quorvel::base64url_decode(token.substr(first + 1, second - first - 1)));
  }

  // Changes the account from the side, as an administration command would, while the server runs.
  void with_platform(const std::function<void(quorvel::admin::Platform&)>& change) {
    auto platform = quorvel::admin::Platform::open({data_dir_, std::nullopt});
    ASSERT_TRUE(platform.ok());
    // The change is complete and this Platform closed when the helper returns, so the request that
    // follows meets the new state. An ASSERT inside `change` leaves the lambda but not the test.
    change(*platform.value());
  }

  fs::path data_dir_;
  std::unique_ptr<ServerProcess> server_;
};

TEST_F(SignInTest, ErrorCodesOfSignIn) {
  // An unknown address and a wrong password share one code, so the answer does not tell whether an
  // account exists. A body without an email is reported as an invalid email, and an array fails
  // before any field is looked at.
  const struct {
    json body;
    int status;
    const char* code;
  } cases[] = {
      {{{"email", "pas-une-adresse"}, {"password", "x"}}, 400, "auth/invalid-email"},
      {{{"password", "x"}}, 400, "auth/invalid-email"},
      {{{"email", "lea.martin@exemple.fr"}}, 400, "auth/missing-password"},
      {{{"email", "inconnu@exemple.fr"}, {"password", "bon-mot-de-passe"}},
       400,
       "auth/invalid-credential"},
      {{{"email", "lea.martin@exemple.fr"}, {"password", "mauvais"}},
       400,
       "auth/invalid-credential"},
      {json::array(), 400, "invalid-argument"},
  };
  for (const auto& c : cases) {
    int status = 0;
    const auto answer = post("/v1/auth/signIn", c.body, &status);
    EXPECT_EQ(status, c.status) << c.body;
    EXPECT_EQ(answer["error"]["code"], c.code) << c.body;
    EXPECT_FALSE(answer["error"]["message"].get<std::string>().empty());
  }
}

TEST_F(SignInTest, SignInGivesTokensWithTheOrgClaim) {
  int status = 0;
  // Spaces around the address and its capitals are dropped before the lookup; the answer carries
  // the normalised form.
  const auto session =
      post("/v1/auth/signIn",
           {{"email", "  LEA.martin@exemple.fr "}, {"password", "bon-mot-de-passe"}}, &status);
  ASSERT_EQ(status, 200) << session;
  EXPECT_EQ(session["uid"], "lea");
  EXPECT_EQ(session["email"], "lea.martin@exemple.fr");
  EXPECT_EQ(session["expiresIn"], 3600);
  EXPECT_EQ(claims_of(session["idToken"])["orgId"], "acme");
  EXPECT_EQ(session["refreshToken"].get<std::string>().substr(0, 3), "rt.");
}

TEST_F(SignInTest, RefreshCarriesChangedClaimsAndSignOutRevokes) {
  const auto session = post("/v1/auth/signIn",
                            {{"email", "lea.martin@exemple.fr"}, {"password", "bon-mot-de-passe"}});
  const auto refresh_token = session["refreshToken"].get<std::string>();
  // Changed after sign-in, so the first id token still says "acme". Finding "globex" after the
  // refresh shows that claims are read again from the account, not copied from the session.
  with_platform([](auto& platform) {
    ASSERT_TRUE(platform.accounts().merge_claims("lea", {{"orgId", "globex"}}).ok());
  });
  int status = 0;
  const auto refreshed = post("/v1/auth/refresh", {{"refreshToken", refresh_token}}, &status);
  ASSERT_EQ(status, 200) << refreshed;
  EXPECT_EQ(claims_of(refreshed["idToken"])["orgId"], "globex");
  const auto next_token = refreshed["refreshToken"].get<std::string>();
  EXPECT_NE(next_token, refresh_token);

  // Signing out with the current token ends the session, earlier tokens of it included.
  EXPECT_EQ(post("/v1/auth/signOut", {{"refreshToken", next_token}}, &status), json::object());
  EXPECT_EQ(status, 200);
  // The older token was retired moments ago, and the next test shows that such a token still works
  // while its session lives. Its refusal here therefore comes from the sign-out.
  for (const auto& token : {refresh_token, next_token}) {
    const auto refused = post("/v1/auth/refresh", {{"refreshToken", token}}, &status);
    EXPECT_EQ(status, 401);
    EXPECT_EQ(refused["error"]["code"], "auth/user-token-expired");
  }
}

TEST_F(SignInTest, RefreshTokensRotateAndALateCopyEndsTheSession) {
  const auto session = post("/v1/auth/signIn",
                            {{"email", "lea.martin@exemple.fr"}, {"password", "bon-mot-de-passe"}});
  const auto first = session["refreshToken"].get<std::string>();
  int status = 0;
  const auto next = post("/v1/auth/refresh", {{"refreshToken", first}}, &status);
  ASSERT_EQ(status, 200) << next;
  EXPECT_NE(next["refreshToken"], first);
  // The answer may have been lost: the same token sent again at once gets a successor too.
  const auto retried = post("/v1/auth/refresh", {{"refreshToken", first}}, &status);
  ASSERT_EQ(status, 200) << retried;
  EXPECT_NE(retried["refreshToken"], next["refreshToken"]);

  // Later, only a copy can still hold the retired token: using it ends the whole session.
  with_platform([&](auto& platform) {
    // One second past the grace, counted from a clock read after the token was retired, so the
    // reuse is late however quickly the test runs.
    const auto late = quorvel::epoch_seconds() + quorvel::auth::kRefreshReuseGraceSeconds + 1;
    EXPECT_EQ(platform.accounts().rotate_session(first, late).outcome,
              quorvel::auth::RotationOutcome::kReused);
  });
  // Both successors were valid until the late reuse. Their refusal shows that it ended the session
  // and not just the retired token's branch.
  for (const auto& current : {next["refreshToken"], retried["refreshToken"]}) {
    EXPECT_EQ(post("/v1/auth/refresh", {{"refreshToken", current}}, &status)["error"]["code"],
              "auth/user-token-expired");
    EXPECT_EQ(status, 401);
  }
}

TEST_F(SignInTest, RefreshSessionsEndAfterTheirAbsoluteLifetimeEvenWhenUsed) {
  auto token = post("/v1/auth/signIn", {{"email", "lea.martin@exemple.fr"},
                                        {"password", "bon-mot-de-passe"}})["refreshToken"]
                   .get<std::string>();
  with_platform([&](auto& platform) {
    constexpr std::int64_t kDay = std::int64_t{24} * 3600;
    // Read just after sign-in, so it may be slightly later than the session's real start. Testing
    // at day 181 instead of exactly 180 leaves a day of margin.
    const auto start = quorvel::epoch_seconds();
    // Used every 80 days, never idle for long, the session still ends 180 days after sign-in.
    for (const std::int64_t day : {80, 160}) {
      auto rotated = platform.accounts().rotate_session(token, start + day * kDay);
      ASSERT_EQ(rotated.outcome, quorvel::auth::RotationOutcome::kRotated) << day;
      // Each rotation retires the token it was given, so the next one must use the successor; the
      // old one would count as a reuse.
      token = rotated.refresh_token;
    }
    // The last use was on day 160, 21 days earlier, and gaps of 80 days were accepted above.
    // Idleness cannot be the cause, which leaves the total age.
    EXPECT_EQ(platform.accounts().rotate_session(token, start + 181 * kDay).outcome,
              quorvel::auth::RotationOutcome::kExpired);
  });
  int status = 0;
  // By the server's own clock hardly any time has passed since sign-in, so this refusal rests on
  // what the direct calls left in the store.
  EXPECT_EQ(post("/v1/auth/refresh", {{"refreshToken", token}}, &status)["error"]["code"],
            "auth/user-token-expired");
}

TEST_F(SignInTest, PasswordChangeAndDisablingEndSessions) {
  const auto first = post("/v1/auth/signIn",
                          {{"email", "lea.martin@exemple.fr"}, {"password", "bon-mot-de-passe"}});
  // Set from the side with no word to the server; the refresh token issued before the change must
  // stop working all the same.
  with_platform([](auto& platform) {
    ASSERT_TRUE(platform.accounts().set_password("lea", "nouveau-mot-de-passe").ok());
  });
  int status = 0;
  EXPECT_EQ(
      post("/v1/auth/refresh", {{"refreshToken", first["refreshToken"]}}, &status)["error"]["code"],
      "auth/user-token-expired");

  const auto second =
      post("/v1/auth/signIn",
           {{"email", "lea.martin@exemple.fr"}, {"password", "nouveau-mot-de-passe"}}, &status);
  ASSERT_EQ(status, 200);
  // The second session was opened with the new password, so it is disabling the account that ends
  // it.
  with_platform(
      [](auto& platform) { ASSERT_TRUE(platform.accounts().set_disabled("lea", true).ok()); });
  EXPECT_EQ(post("/v1/auth/refresh", {{"refreshToken", second["refreshToken"]}},
                 &status)["error"]["code"],
            "auth/user-token-expired");
  // The password is correct, so the answer may name the real reason, with 403 instead of the 400
  // of bad credentials.
  const auto disabled =
      post("/v1/auth/signIn",
           {{"email", "lea.martin@exemple.fr"}, {"password", "nouveau-mot-de-passe"}}, &status);
  EXPECT_EQ(status, 403);
  EXPECT_EQ(disabled["error"]["code"], "auth/user-disabled");
}

TEST_F(SignInTest, RepeatedFailuresAreThrottledEvenAcrossARestart) {
  // All five failures are still answered as bad credentials; the limit shows on the sixth try.
  for (int attempt = 0; attempt < 5; ++attempt) {
    EXPECT_EQ(post("/v1/auth/signIn",
                   {{"email", "lea.martin@exemple.fr"}, {"password", "faux"}})["error"]["code"],
              "auth/invalid-credential");
  }
  // The new process is started before the assignment lets go of the old one. The two have the data
  // folder in common, so a count that survives must be kept there.
  server_ =
      std::make_unique<ServerProcess>(std::vector<std::string>{"--data-dir", data_dir_.string()});
  int status = 0;
  // The right password is refused too: the throttle is applied whatever the credentials are, so a
  // guesser cannot learn that a guess was right.
  const auto limited =
      post("/v1/auth/signIn",
           {{"email", "lea.martin@exemple.fr"}, {"password", "bon-mot-de-passe"}}, &status);
  EXPECT_EQ(status, 429);
  EXPECT_EQ(limited["error"]["code"], "auth/too-many-requests");
  // Another address is not affected, and an unknown address is throttled the same way.
  EXPECT_EQ(
      post("/v1/auth/signIn", {{"email", "autre@exemple.fr"}, {"password", "x"}})["error"]["code"],
      "auth/invalid-credential");
}

TEST_F(SignInTest, ManyFailuresFromOneAddressThrottleEveryAccount) {
  // Guessing across many addresses from one client: each account stays under its own limit,
  // the client's address does not.
  for (int attempt = 0; attempt < 20; ++attempt) {
    const auto email = "inconnu" + std::to_string(attempt) + "@exemple.fr";
    EXPECT_EQ(post("/v1/auth/signIn", {{"email", email}, {"password", "x"}})["error"]["code"],
              "auth/invalid-credential");
  }
  int status = 0;
  // Lea has no failure of her own and the password is right, so the limit met here is the
  // client's, reached after 20 failures spread over 20 addresses.
  const auto limited =
      post("/v1/auth/signIn",
           {{"email", "lea.martin@exemple.fr"}, {"password", "bon-mot-de-passe"}}, &status);
  EXPECT_EQ(status, 429);
  EXPECT_EQ(limited["error"]["code"], "auth/too-many-requests");
}

TEST_F(SignInTest, BehindATrustedProxyEachClientHasItsOwnThrottle) {
  server_ = std::make_unique<ServerProcess>(
      std::vector<std::string>{"--data-dir", data_dir_.string(), "--trusted-proxies", "127.0.0.1"});
  const auto sign_in = [&](const std::string& email, const std::string& password,
                           const std::string& forwarded) {
    const json body = {{"email", email}, {"password", password}};
    return http_request(server_->port(), "POST", "/v1/auth/signIn", body.dump(),
                        {"Content-Type: application/json", "X-Forwarded-For: " + forwarded})
        .status;
  };
  // One client guesses through the proxy until it is limited.
  for (int attempt = 0; attempt < 20; ++attempt) {
    EXPECT_EQ(sign_in("inconnu" + std::to_string(attempt) + "@exemple.fr", "x", "203.0.113.7"),
              400);
  }
  const struct {
    const char* name;
    std::string forwarded;  // as the proxy passes it on: what the client sent, then its address
    int status;
  } cases[] = {
      {"the guessing client", "203.0.113.7", 429},
      {"another client behind the same proxy", "198.51.100.9", 200},
      {"the guessing client claiming another address", "198.51.100.9, 203.0.113.7", 429},
      {"the guessing client writing garbage first", "not-an-address, 203.0.113.7", 429},
      {"through a second trusted hop", "203.0.113.7, 127.0.0.1", 429},
  };
  // All cases use Lea's account and right password, so the forwarded address alone makes the
  // difference. The 200 in second place also shows that a refused try does not lock the account
  // for others.
  for (const auto& c : cases) {
    EXPECT_EQ(sign_in("lea.martin@exemple.fr", "bon-mot-de-passe", c.forwarded), c.status)
        << c.name;
  }
}

}  // namespace
