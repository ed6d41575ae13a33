// Changes of who may do what, made by an operator's command while the server runs, take effect
// at once for the ID tokens members already hold.
#include "admin/platform.h"
#include "people/admin_cli.h"
#include "people/http_json.h"
#include "support/server_process.h"
#include "support/test_values.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <thread>

using nlohmann::json;
using quorvel::testing::http_request;
using quorvel::testing::run_admin;
using quorvel::testing::ServerProcess;

namespace {

using quorvel::testing::kTestPassword;
constexpr const char* kNewPassword = "Nouveau-motdepasse-2";

class AccessRevocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = server_.data_dir();
    ASSERT_EQ(run_admin(dir_, {"org", "create", "--id", "acme", "--name", "Acme"}).exit_code, 0);
    auto added = run_admin(dir_,
                           {"member", "add", "--org", "acme", "--email", "lea@acme.fr",
                            "--first-name", "Léa", "--password-stdin"},
                           std::string(kTestPassword) + "\n");
    ASSERT_EQ(added.exit_code, 0) << added.err;
    uid_ = added.out.substr(0, added.out.find('\n'));
  }

  json sign_in(const std::string& password) {
    return quorvel::testing::post_json(server_.port(), "/v1/auth/signIn",
                                       {{"email", "lea@acme.fr"}, {"password", password}});
  }

  // The HTTP status of reading one's own profile with `token`.
  int read_status(const std::string& token) {
    return http_request(server_.port(), "POST", "/v1/get",
                        json{{"path", "orgs/acme/users/" + uid_}}.dump(),
                        {"Content-Type: application/json", "Authorization: Bearer " + token})
        .status;
  }

  void admin(const std::vector<std::string>& args, const std::string& input = {}) {
    const auto result = run_admin(dir_, args, input);
    ASSERT_EQ(result.exit_code, 0) << result.err;
  }

  ServerProcess server_;
  std::filesystem::path dir_;
  std::string uid_;
};

// Waits for the start of a new second, so that what follows happens within one second.
void align_to_second() {
  const auto now = std::chrono::system_clock::now();
  std::this_thread::sleep_until(std::chrono::ceil<std::chrono::seconds>(now));
}

TEST_F(AccessRevocationTest, TokensHeldBeforeAnAccessChangeAreRefusedAtOnce) {
  std::string password = kTestPassword;
  struct Case {
    const char* name;
    std::function<void()> change;
    int fresh_sign_in_status;  // the status of a read with a token obtained after the change
  };
  const std::vector<Case> cases = {
      {"password changed in the same second as the sign-in",
       [&] {
         // In this process rather than through the command, to stay within the second.
         auto platform = quorvel::admin::Platform::open({dir_, std::nullopt});
         ASSERT_TRUE(platform.ok());
         ASSERT_TRUE(platform.value()->accounts().set_password(uid_, kNewPassword).ok());
         password = kNewPassword;
       },
       200},
      {"account disabled then enabled again",
       [&] {
         admin({"account", "disable", "--member", "lea@acme.fr"});
         admin({"account", "enable", "--member", "lea@acme.fr"});
       },
       200},
      {"member removed from the organisation",
       [&] {
         admin({"member", "remove", "--org", "acme", "--member", "lea@acme.fr"});
       },
       403},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    align_to_second();
    const auto session = sign_in(password);
    const auto token = session.value("idToken", "");
    ASSERT_EQ(read_status(token), 200);
    c.change();
    EXPECT_EQ(read_status(token), 401);
    // The session the token came from cannot bring the access back either.
    const auto refreshed = quorvel::testing::post_json(
        server_.port(), "/v1/auth/refresh", {{"refreshToken", session.value("refreshToken", "")}});
    if (refreshed.contains("idToken")) {
      EXPECT_EQ(read_status(refreshed["idToken"]), 403) << refreshed;
    }
    const auto fresh = sign_in(password);
    EXPECT_EQ(read_status(fresh.value("idToken", "")), c.fresh_sign_in_status);
  }
}

}  // namespace
