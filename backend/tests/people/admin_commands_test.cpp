// The admin commands against a real data folder, with a real server reading what they wrote.
#include "people/admin_cli.h"
#include "people/http_json.h"
#include "support/mail_files.h"
#include "support/server_process.h"
#include "support/test_values.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using nlohmann::json;
using quorvel::testing::http_request;
using quorvel::testing::run_admin;
using quorvel::testing::ServerProcess;

namespace {

using quorvel::testing::kTestPassword;

using quorvel::testing::post_json;

// Gives an empty string when the answer has no idToken, so tests can check for a refused sign-in
// as well as a successful one.
std::string sign_in_token(std::uint16_t port, const std::string& email) {
  auto answer = post_json(port, "/v1/auth/signIn", {{"email", email}, {"password", kTestPassword}});
  return answer.value("idToken", "");
}

// Returns the "document" part of the answer, which holds "exists" and the fields under "data". An
// error answer has no such part and gives null, so the comparisons made on it fail instead of
// passing by accident.
json document(std::uint16_t port, const std::string& token, const std::string& path) {
  return post_json(port, "/v1/get", {{"path", path}}, token)["document"];
}

// The server is already running while SetUp and the tests run their commands on its data folder.
// Each check made over HTTP therefore also shows that the live server sees what another process
// wrote, without a restart.
class AdminCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = server_.data_dir();
    ASSERT_EQ(run_admin(dir_, {"org", "create", "--id", "acme", "--name", "Acme"}).exit_code, 0);
    // Builds a small tree: direction at the top, tech and ventes below it, dev below tech. Parents
    // have to come before their children, because a service whose parent is unknown is refused.
    for (const auto& [id, parent] : std::vector<std::pair<std::string, std::string>>{
             {"direction", ""}, {"tech", "direction"}, {"dev", "tech"}, {"ventes", "direction"}}) {
      std::vector<std::string> args = {"service", "add", "--org",  "acme",
                                       "--id",    id,    "--name", "Service " + id};
      // The top service gets no --parent at all, rather than an empty one.
      if (!parent.empty()) args.insert(args.end(), {"--parent", parent});
      ASSERT_EQ(run_admin(dir_, args).exit_code, 0) << id;
    }
  }

  // Adds a member of acme and returns the uid, which the command prints on its first line of
  // output. Options in extra go at the end of the command, for example a role or a primary
  // service.
  std::string add_member(const std::string& email, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"member",      "add",    "--org",           "acme",
                                     "--email",     email,    "--first-name",    "Léa",
                                     "--last-name", "Dubois", "--password-stdin"};
    args.insert(args.end(), extra.begin(), extra.end());
    auto result = run_admin(dir_, args, std::string(kTestPassword) + "\n");
    // An EXPECT, since the ASSERT macros can only be used in functions that return void. After a
    // failure the test goes on with whatever was printed.
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return result.out.substr(0, result.out.find('\n'));
  }

  ServerProcess server_;
  std::filesystem::path dir_;
};

TEST_F(AdminCommandsTest, MemberCanSignInAndReadsProfileWalletAndScope) {
  // Service tech is chosen because it has a parent, a sibling branch and a child, so the scope
  // check below can tell a subtree from the whole tree.
  const auto uid = add_member("lea@acme.fr", {"--role", "manager", "--primary-service", "tech"});
  ASSERT_EQ(run_admin(dir_, {"scope", "set", "--org", "acme", "--member", "lea@acme.fr",
                             "--services", "tech"})
                .exit_code,
            0);
  const auto token = sign_in_token(server_.port(), "lea@acme.fr");
  ASSERT_FALSE(token.empty());

  const auto profile = document(server_.port(), token, "orgs/acme/users/" + uid);
  ASSERT_TRUE(profile["exists"]);
  EXPECT_EQ(profile["data"]["orgId"], "acme");
  EXPECT_EQ(profile["data"]["displayName"], "Léa Dubois");
  EXPECT_EQ(profile["data"]["role"], "manager");
  EXPECT_EQ(profile["data"]["isManager"], true);
  // Only --primary-service was given, yet the service is also expected in the list of the member's
  // services.
  EXPECT_EQ(profile["data"]["serviceIds"], json::array({"tech"}));
  EXPECT_EQ(profile["data"]["dovoVodir"], 0);
  EXPECT_EQ(document(server_.port(), token, "orgs/acme/wallets/" + uid)["data"]["balance"], 0);
  // The scope covers the service and everything below it, not its siblings.
  const auto scope = document(server_.port(), token, "orgs/acme/managerScopes/" + uid);
  // Sorted first so that the check does not depend on the order in which the tree was walked. From
  // tech the expected result is dev and tech; direction above it and ventes beside it must be
  // absent.
  auto all = scope["data"]["allServiceIds"].get<std::vector<std::string>>();
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::string>{"dev", "tech"}));

  // The member is named by uid here and by email address in the scope command above, so both forms
  // are exercised.
  ASSERT_EQ(
      run_admin(dir_, {"member", "set-role", "--org", "acme", "--member", uid, "--role", "admin"})
          .exit_code,
      0);
  // Uses the token obtained before the role change: the new role must show in the profile without
  // a new sign-in.
  EXPECT_EQ(document(server_.port(), token, "orgs/acme/users/" + uid)["data"]["role"], "admin");
}

// An account and a membership are separate things: the sign-in succeeds without any organisation,
// and the refusal only comes when a document under orgs is read.
TEST_F(AdminCommandsTest, AccountWithoutOrganisationReadsNothingUnderOrgs) {
  auto created =
      run_admin(dir_, {"account", "create", "--email", "seul@acme.fr", "--password-stdin"},
                std::string(kTestPassword) + "\n");
  ASSERT_EQ(created.exit_code, 0) << created.err;
  const auto token = sign_in_token(server_.port(), "seul@acme.fr");
  ASSERT_FALSE(token.empty());
  const auto answer = post_json(server_.port(), "/v1/get", {{"path", "orgs/acme"}}, token);
  EXPECT_EQ(answer["error"]["code"], "permission-denied");
}

// One token serves for both reads, so neither suspending the organisation nor bringing it back may
// end the member's session.
TEST_F(AdminCommandsTest, DeactivationIsVisibleToMembersAndReversible) {
  add_member("lea@acme.fr");
  const auto token = sign_in_token(server_.port(), "lea@acme.fr");
  ASSERT_EQ(run_admin(dir_, {"org", "deactivate", "--org", "acme"}).exit_code, 0);
  // Still readable while suspended, so the member can be told why.
  EXPECT_EQ(document(server_.port(), token, "orgs/acme")["data"]["isActive"], false);
  ASSERT_EQ(run_admin(dir_, {"org", "reactivate", "--org", "acme"}).exit_code, 0);
  EXPECT_EQ(document(server_.port(), token, "orgs/acme")["data"]["isActive"], true);
}

// Follows one invitation through its whole life: the command creates it, the mail carries the
// code, the page shows it, the form accepts it, and the new account can then sign in. The later
// steps depend on the code taken from the mail, hence the ASSERTs on the way.
TEST_F(AdminCommandsTest, InvitationLinkLetsThePersonChooseAPasswordAndJoin) {
  auto invited = run_admin(dir_, {"invite", "--org", "acme", "--email", "margaux@acme.fr",
                                  "--first-name", "Margaux", "--primary-service", "dev"});
  ASSERT_EQ(invited.exit_code, 0) << invited.err;
  // The first line of output is the id of the invitation document, not a uid as it is for member
  // add.
  const auto invitation_id = invited.out.substr(0, invited.out.find('\n'));
  // Queued by the admin process, delivered by the running server.
  const auto mails = quorvel::testing::wait_for_mails(dir_, 1);
  // Must stop the test on failure, because mails[0] is read next.
  ASSERT_EQ(mails.size(), 1U);
  const auto code =
      quorvel::testing::link_code(quorvel::testing::text_part(mails[0]), "/auth/accept-invitation");
  ASSERT_FALSE(code.empty());

  // Opening the page does not use up the code: the form posted below sends the same one and must
  // still be accepted. The names found in the body show that the page was filled from this
  // invitation.
  const auto page = http_request(server_.port(), "GET", "/auth/accept-invitation?code=" + code);
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("Margaux"), std::string::npos);
  EXPECT_NE(page.body.find("Acme"), std::string::npos);
  const std::string form =
      "code=" + code + "&password=" + kTestPassword + "&confirm=" + kTestPassword;
  const auto accepted = http_request(server_.port(), "POST", "/auth/accept-invitation", form,
                                     {"Content-Type: application/x-www-form-urlencoded"});
  EXPECT_EQ(accepted.status, 200) << accepted.body;

  const auto token = sign_in_token(server_.port(), "margaux@acme.fr");
  ASSERT_FALSE(token.empty());
  // The new member reads the invitation with their own token. Its uid field is the link to the
  // profile that accepting created, and the primary service given to the invite command must have
  // reached that profile.
  const auto invitation =
      document(server_.port(), token, "orgs/acme/invitations/" + invitation_id)["data"];
  EXPECT_EQ(invitation["status"], "accepted");
  const auto profile = document(server_.port(), token,
                                "orgs/acme/users/" + invitation["uid"].get<std::string>())["data"];
  EXPECT_EQ(profile["primaryServiceId"], "dev");
  // The link was used up.
  EXPECT_EQ(http_request(server_.port(), "GET", "/auth/accept-invitation?code=" + code).status,
            410);
}

// Sets two ways of losing access side by side. A removed member keeps an account that can still
// refresh its session but is denied the organisation; a disabled account has even the ID token it
// already holds refused.
TEST_F(AdminCommandsTest, RemovalShowsAtTheNextRefreshAndDisablingAtOnce) {
  const auto uid = add_member("lea@acme.fr");
  add_member("hugo@acme.fr");
  const auto session = post_json(server_.port(), "/v1/auth/signIn",
                                 {{"email", "lea@acme.fr"}, {"password", kTestPassword}});
  ASSERT_EQ(
      run_admin(dir_, {"member", "remove", "--org", "acme", "--member", "lea@acme.fr"}).exit_code,
      0);
  const auto refreshed = post_json(server_.port(), "/v1/auth/refresh",
                                   {{"refreshToken", session.value("refreshToken", "")}});
  const auto token = refreshed.value("idToken", "");
  // The refresh itself must succeed. Without a token, the denial checked next would say nothing
  // about the membership.
  ASSERT_FALSE(token.empty()) << refreshed.dump();
  EXPECT_EQ(post_json(server_.port(), "/v1/get", {{"path", "orgs/acme"}}, token)["error"]["code"],
            "permission-denied");
  const auto colleague = sign_in_token(server_.port(), "hugo@acme.fr");
  // Removal keeps the profile and marks it inactive, so a colleague can still read it.
  EXPECT_EQ(document(server_.port(), colleague, "orgs/acme/users/" + uid)["data"]["isActive"],
            false);

  ASSERT_EQ(run_admin(dir_, {"account", "disable", "--member", "hugo@acme.fr"}).exit_code, 0);
  // This token was issued before the account was disabled and worked in the read just above, so
  // the 401 is the effect of the command. The status is checked rather than the error code to tell
  // it from a permission refusal.
  EXPECT_EQ(http_request(server_.port(), "POST", "/v1/get", json{{"path", "orgs/acme"}}.dump(),
                         {"Content-Type: application/json", "Authorization: Bearer " + colleague})
                .status,
            401);
  ASSERT_EQ(run_admin(dir_, {"account", "enable", "--member", "hugo@acme.fr"}).exit_code, 0);
  EXPECT_FALSE(sign_in_token(server_.port(), "hugo@acme.fr").empty());
}

// Each case breaks one rule and must end with exit code 1 and a message on the error stream. The
// member added first is needed by the two cases that reuse an address already taken.
TEST_F(AdminCommandsTest, BadArgumentsAreRefusedClearlyAndWriteNothing) {
  add_member("lea@acme.fr");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    // A piece of text that the error must contain. Where it is empty the search matches at once,
    // so those cases check only the exit code and the general "erreur : " prefix.
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"org", "create", "--id", "../etc", "--name", "X"}, "", "Identifiant invalide"},
      {{"org", "create", "--id", "x", "--name", "X", "--mood-days", "0,8"}, "", "jours"},
      {{"org", "deactivate", "--org", "inconnue"}, "", "introuvable"},
      {{"service", "add", "--org", "acme", "--id", "s", "--name", "S", "--parent", "nope"},
       "",
       "introuvable"},
      // A service moved below its own descendant would make the tree a loop.
      {{"service", "add", "--org", "acme", "--id", "tech", "--name", "T", "--parent", "dev"},
       "",
       "lui-même"},
      {{"member", "add", "--org", "acme", "--email", "x@acme.fr", "--role", "chef"}, "", "Rôle"},
      {{"member", "add", "--org", "acme", "--email", "pas-une-adresse"}, "", ""},
      {{"member", "add", "--org", "acme", "--email", "lea@acme.fr"}, "", ""},
      {{"member", "add", "--org", "acme", "--email", "y@acme.fr", "--service", "nope"},
       "",
       "introuvable"},
      {{"member", "add", "--org", "acme", "--email", "z@acme.fr", "--password-stdin"},
       "",
       "entrée standard"},
      {{"scope", "set", "--org", "acme", "--member", "personne@acme.fr", "--services", "tech"},
       "",
       "Aucun compte"},
      {{"invite", "--org", "acme", "--email", "lea@acme.fr"}, "", "déjà un compte"},
  };
  for (const auto& c : cases) {
    // The cases share one data folder and run in order, so a refused command that did write
    // something could change the outcome of a later one.
    const auto result = run_admin(dir_, c.args, c.input);
    EXPECT_EQ(result.exit_code, 1) << c.args[0] << " " << c.args[1];
    EXPECT_NE(result.err.find("erreur : "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  // Nothing half-made: the refused addresses have no account.
  for (const char* email : {"x@acme.fr", "y@acme.fr", "z@acme.fr"}) {
    EXPECT_TRUE(sign_in_token(server_.port(), email).empty()) << email;
  }
}

}  // namespace
