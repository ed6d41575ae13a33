// `quorvel-server seed-demo`: whatever stops it leaves the data folder as it was; a good run
// seeds everything, and a second run changes nothing.
#include "admin/platform.h"
#include "people/admin_cli.h"
#include "store/store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using quorvel::testing::run_admin;
using quorvel::testing::run_server_command;
namespace fs = std::filesystem;

namespace {

class DemoSeedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quorvel-seed-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
  }
  void TearDown() override {
    ::unsetenv("QUORVEL_DEMO_PASSWORD");  // NOLINT(concurrency-mt-unsafe)
    fs::remove_all(dir_);
  }

  quorvel::testing::CommandResult seed(const std::string& password) {
    ::setenv("QUORVEL_DEMO_PASSWORD", password.c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
    return run_server_command({"seed-demo", "--data-dir", dir_.string()});
  }

  // What demo setup writes: the organisation document and the demo accounts.
  bool has_demo_organisation() { return version_of("orgs/demo") > 0; }
  // The version of the stored document (0 when absent).
  std::int64_t version_of(const std::string& path) {
    auto store = quorvel::store::open_sqlite_store({dir_});
    EXPECT_TRUE(store.ok());
    const auto document = (*store)->get(path);
    EXPECT_TRUE(document.ok()) << path;
    (*store)->close();
    return document.ok() ? document->version : 0;
  }
  std::size_t account_count() {
    auto platform = quorvel::admin::Platform::open({dir_, std::nullopt});
    EXPECT_TRUE(platform.ok());
    return platform.value()->accounts().list().size();
  }

  fs::path dir_;
};

TEST_F(DemoSeedTest, ARefusedPasswordLeavesNoTrace) {
  for (const char* password : {"court", "7-chars"}) {
    SCOPED_TRACE(password);
    const auto result = seed(password);
    EXPECT_NE(result.exit_code, 0);
    EXPECT_NE(result.err.find("QUORVEL_DEMO_PASSWORD"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(dir_));
  }
}

TEST_F(DemoSeedTest, AFailureHalfwayWritesNothingAndAGoodRunSeedsOnce) {
  // An account already holds the uid of a demo member: setup must stop before writing.
  ASSERT_EQ(run_admin(dir_,
                      {"account", "create", "--email", "autre@exemple.fr", "--uid", "demo-membre",
                       "--password-stdin"},
                      "Motdepasse-solide-1\n")
                .exit_code,
            0);
  const auto refused = seed("Demo-motdepasse-1");
  EXPECT_NE(refused.exit_code, 0);
  EXPECT_FALSE(has_demo_organisation());
  EXPECT_EQ(account_count(), 1U);

  fs::remove_all(dir_);
  const auto seeded = seed("Demo-motdepasse-1");
  ASSERT_EQ(seeded.exit_code, 0) << seeded.err;
  EXPECT_TRUE(has_demo_organisation());
  const auto accounts = account_count();
  EXPECT_GT(accounts, 30U);
  // Each domain's part is there: one document of each.
  const std::vector<std::string> seeded_paths = {
      "orgs/demo/services/dev",
      "orgs/demo/users/demo-membre",
      "orgs/demo/wallets/demo-membre",
      "orgs/demo/managerScopes/demo-manager",
      "orgs/demo/invitations/demo-invitation-expired",
      "orgs/demo/users/demo-membre/notifications/gift_received-demo",
      "orgs/demo/users/demo-membre/ledger/activation",
      "orgs/demo/users/demo-membre/ledger/demo_quiz_0_entry",
      "orgs/demo",
  };
  std::map<std::string, std::int64_t> versions;
  for (const auto& path : seeded_paths) {
    versions[path] = version_of(path);
    EXPECT_GT(versions[path], 0) << path;
  }

  const auto again = seed("Demo-motdepasse-1");
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(account_count(), accounts);
  for (const auto& path : seeded_paths) EXPECT_EQ(version_of(path), versions[path]) << path;
}

}  // namespace
