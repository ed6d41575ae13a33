// Password reset end to end: callable, mail in the outbox folder, the French page, single use.
#include "admin/platform.h"
#include "support/mail_files.h"
#include "support/server_process.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace fs = std::filesystem;
using nlohmann::json;
using quorvel::testing::http_request;
using quorvel::testing::ServerProcess;
using quorvel::testing::text_part;
using quorvel::testing::wait_for_mail_to;
using quorvel::testing::wait_for_mails;

namespace {

// Drives a password reset from outside a running server: a callable puts a mail in the data
// folder, the code is cut out of the mail's link, and the form page is fetched and posted with it.
// The fixture creates two accounts in a fresh folder, then starts the server on that folder. Mail
// arrives some time after the answer, so tests wait for it, and use a later mail to the second
// address to show that nothing else was queued before. form_body joins its values unescaped, so
// they must hold no '&', '%', '+' or space.
std::string form_body(const std::string& code, const std::string& password,
                      const std::string& confirm) {
  return "code=" + code + "&password=" + password + "&confirm=" + confirm;
}

constexpr const char* kLastAddress = "lea.martin@exemple.fr";

class PasswordResetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep test runs side by side out of each other's folders.
    // Removing the folder first clears what a run with the same id may have left.
    data_dir_ = fs::temp_directory_path() /
                ("quorvel-reset-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(data_dir_);
    auto platform = quorvel::admin::Platform::open({data_dir_});
    ASSERT_TRUE(platform.ok());
    ASSERT_TRUE(
        platform.value()
            ->accounts()
            .create({"hugo.bernard@exemple.fr", "ancien-mot-de-passe", {}, std::string("hugo")})
            .ok());
    // A second account whose reset mail, queued last, shows that the mail before it has left.
    ASSERT_TRUE(platform.value()
                    ->accounts()
                    .create({kLastAddress, "autre-mot-de-passe", {}, std::string("lea")})
                    .ok());
    server_ =
        std::make_unique<ServerProcess>(std::vector<std::string>{"--data-dir", data_dir_.string()});
  }
  void TearDown() override {
    // The server goes before its folder, so it is not left working on files that are being
    // removed.
    server_.reset();
    fs::remove_all(data_dir_);
  }

  json call(const std::string& name, const json& data, int* status = nullptr,
            const std::vector<std::string>& headers = {"Content-Type: application/json"}) {
    // Wraps the payload in the {"data": ...} envelope callables expect. A caller's header list
    // replaces the default one, content type included. The status is stored before parsing, which
    // throws on a body that is not JSON.
    const auto answer = http_request(server_->port(), "POST", "/functions/" + name,
                                     json{{"data", data}}.dump(), headers);
    if (status) *status = answer.status;
    return json::parse(answer.body);
  }

  int sign_in(const std::string& password) {
    return http_request(server_->port(), "POST", "/v1/auth/signIn",
                        json{{"email", "hugo.bernard@exemple.fr"}, {"password", password}}.dump())
        .status;
  }

  fs::path data_dir_;
  std::unique_ptr<ServerProcess> server_;
};

TEST_F(PasswordResetTest, LinkSetsThePasswordOnceOnly) {
  // The account was created in lower case. The answer is the same for an unknown address, so the
  // mail below is what proves that case is ignored.
  EXPECT_EQ(call("sendPasswordReset", {{"email", "Hugo.Bernard@exemple.fr"}}),
            (json{{"result", json::object()}}));
  const auto mails = wait_for_mails(data_dir_, 1);
  ASSERT_EQ(mails.size(), 1U);
  const auto text = text_part(mails[0]);
  const auto at = text.find("/auth/reset-password?code=");
  ASSERT_NE(at, std::string::npos) << text;
  // The searched text is 26 characters long, so the code starts at `at + 26` and runs to the end
  // of that line. With the link at 100 and the newline at 150, it is the 24 characters from 126.
  const auto code = text.substr(at + 26, text.find('\n', at) - at - 26);

  const auto page = http_request(server_->port(), "GET", "/auth/reset-password?code=" + code);
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("Nouveau mot de passe"), std::string::npos);
  EXPECT_NE(page.body.find("hugo.bernard@exemple.fr"), std::string::npos);

  const std::vector<std::string> form = {"Content-Type: application/x-www-form-urlencoded"};
  // Both refused forms carry the same code as the accepted one after them: a failed try must not
  // use the code up.
  const auto mismatch = http_request(server_->port(), "POST", "/auth/reset-password",
                                     form_body(code, "nouveau-secret", "autre-secret"), form);
  EXPECT_EQ(mismatch.status, 400);
  EXPECT_NE(mismatch.body.find("ne correspondent pas"), std::string::npos);
  const auto too_short = http_request(server_->port(), "POST", "/auth/reset-password",
                                      form_body(code, "court", "court"), form);
  EXPECT_NE(too_short.body.find("au moins 8"), std::string::npos);

  const auto done = http_request(server_->port(), "POST", "/auth/reset-password",
                                 form_body(code, "nouveau-secret", "nouveau-secret"), form);
  EXPECT_EQ(done.status, 200);
  EXPECT_NE(done.body.find("Mot de passe modifié"), std::string::npos);
  EXPECT_EQ(sign_in("nouveau-secret"), 200);
  EXPECT_EQ(sign_in("ancien-mot-de-passe"), 400);

  // The form itself is valid here, so the 410 can come from the spent code alone.
  const auto reused = http_request(server_->port(), "POST", "/auth/reset-password",
                                   form_body(code, "troisieme-secret", "troisieme-secret"), form);
  EXPECT_EQ(reused.status, 410);
  EXPECT_NE(reused.body.find("n'est plus valide"), std::string::npos);
  EXPECT_EQ(http_request(server_->port(), "GET", "/auth/reset-password?code=" + code).status, 410);
}

TEST_F(PasswordResetTest, UnknownAddressLooksTheSameAndSendsNothing) {
  EXPECT_EQ(call("sendPasswordReset", {{"email", "personne@exemple.fr"}}),
            (json{{"result", json::object()}}));
  EXPECT_EQ(call("sendPasswordReset", {{"email", "pas une adresse"}}),
            (json{{"result", json::object()}}));
  // Mail to Lea is requested last. Once it is there, a count of 1 shows that the two requests
  // before it queued nothing.
  call("sendPasswordReset", {{"email", kLastAddress}});
  EXPECT_EQ(wait_for_mail_to(data_dir_, kLastAddress).size(), 1U);
}

TEST_F(PasswordResetTest, CallableEnvelopeErrors) {
  int status = 0;
  EXPECT_EQ(call("sendPasswordReset", {{"email", 42}}, &status)["error"]["code"],
            "invalid-argument");
  EXPECT_EQ(status, 400);
  EXPECT_EQ(call("noSuchFunction", json::object(), &status)["error"]["code"], "not-found");
  EXPECT_EQ(status, 404);
  // A present but unverifiable token is refused even by a public callable.
  EXPECT_EQ(call("sendPasswordReset", {{"email", "hugo.bernard@exemple.fr"}}, &status,
                 {"Authorization: Bearer abc.def.ghi"})["error"]["code"],
            "unauthenticated");
  EXPECT_EQ(status, 401);
  // Sent without call(), which would wrap the array in an envelope and make the request well
  // formed.
  EXPECT_EQ(http_request(server_->port(), "POST", "/functions/sendPasswordReset", "[1]").status,
            400);
}

TEST_F(PasswordResetTest, RequestsForOneAddressAreThrottled) {
  // The answers are ignored because throttling shows in the mails: of five requests three produce
  // one, and Lea's brings the count to 4.
  for (int i = 0; i < 5; ++i) call("sendPasswordReset", {{"email", "hugo.bernard@exemple.fr"}});
  call("sendPasswordReset", {{"email", kLastAddress}});
  EXPECT_EQ(wait_for_mail_to(data_dir_, kLastAddress).size(), 3U + 1U);
}

}  // namespace
