// Online backup and restore through the admin commands: a copy taken while a member writes brings
// back accounts, documents and the signing keys on a new data folder; nothing is ever overwritten.
#include "people/admin_cli.h"
#include "people/http_json.h"
#include "support/seeded_data.h"
#include "support/server_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace quorvel::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kPassword = "Motdepasse-solide-1";
// The one document the writer thread keeps overwriting. Its number tells which write a restored
// copy holds.
const std::string kReadStatus = "orgs/acme/users/u1/meta/wallReadStatus";

// A file that cannot be opened reads as an empty string.
std::string text_of(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class Backup : public ::testing::Test {
 protected:
  void SetUp() override {
    backup_ = fresh_test_dir("backup-copy");
    restored_ = fresh_test_dir("backup-restored");
  }
  void TearDown() override {
    for (const auto& dir : {backup_, restored_}) fs::remove_all(dir);
  }

  fs::path backup_;
  fs::path restored_;
};

// Runs in three stages: copy the folder of a live server under writes, stop that server, then
// start another on the restored folder and ask it for what the first one knew.
TEST_F(Backup, ACopyTakenWhileAMemberWritesRestoresAccountsDocumentsAndKeys) {
  ServerProcess server;
  const auto& dir = server.data_dir();
  ASSERT_EQ(run_admin(dir, {"org", "create", "--id", "acme", "--name", "Acme"}).exit_code, 0);
  const auto added = run_admin(dir,
                               {"member", "add", "--org", "acme", "--uid", "u1", "--email",
                                "u1@acme.fr", "--first-name", "Ugo", "--password-stdin"},
                               std::string(kPassword) + "\n");
  ASSERT_EQ(added.exit_code, 0) << added.err;
  // Signed with the keys of the first folder. It is used again on the restored server, which
  // accepts it only if the keys came along.
  const auto token = mint_token(dir, "u1", "acme");

  // The member keeps writing while the copy is taken.
  std::atomic<bool> writing = true;
  // The highest number the server has acknowledged: it moves only on an ok answer, so a write
  // still under way is not counted.
  std::atomic<int> written = 0;
  std::thread writer([&] {
    for (int n = 1; writing; ++n) {
      const json write = {{"op", "set"}, {"path", kReadStatus}, {"data", {{"seen", {{"p", n}}}}}};
      const auto answer = post_json(server.port(), "/v1/commit", {{"writes", {write}}}, token);
      if (error_code(answer) == "ok") written = n;
    }
  });
  // Waits up to about 10 s for three acknowledged writes, so the copy starts with a known minimum
  // already in the store.
  for (int i = 0; i < 200 && written < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Noted before the copy but asserted only after join(). A failed ASSERT returns at once, and
  // destroying a thread that is still joinable ends the whole program.
  const bool member_wrote = written >= 3;
  const auto copied = run_admin(dir, {"backup", "--to", backup_.string()});
  writing = false;
  writer.join();
  ASSERT_TRUE(member_wrote);
  ASSERT_EQ(copied.exit_code, 0) << copied.err;
  EXPECT_TRUE(fs::exists(backup_ / "quorvel-backup.json"));
  // No folder with the .partial ending is left beside the finished backup.
  EXPECT_FALSE(fs::exists(fs::path(backup_.string() + ".partial")));
  // The mask keeps just the nine read, write and execute bits. The owner must have all three and
  // nobody else any, since the backup holds accounts and signing keys.
  EXPECT_EQ(fs::status(backup_).permissions() & fs::perms::all, fs::perms::owner_all);
  // The first server is stopped before the second starts, so the answers below come from the
  // restored folder alone.
  server.stop(SIGTERM);

  const auto restored = run_admin(restored_, {"restore", "--from", backup_.string()});
  ASSERT_EQ(restored.exit_code, 0) << restored.err;
  ServerProcess again({"--data-dir", restored_.string()});
  // The password (accounts), a token signed before the copy (keys), and the documents.
  const auto session = post_json(again.port(), "/v1/auth/signIn",
                                 {{"email", "u1@acme.fr"}, {"password", kPassword}});
  EXPECT_TRUE(session.contains("idToken")) << session;
  const auto profile = post_json(again.port(), "/v1/get", {{"path", "orgs/acme/users/u1"}}, token);
  EXPECT_EQ(error_code(profile), "ok") << profile;
  const auto status = post_json(again.port(), "/v1/get", {{"path", kReadStatus}}, token);
  ASSERT_EQ(error_code(status), "ok") << status;
  // A lower bound, because three writes were acknowledged before the copy began, while how many
  // later ones it caught depends on timing.
  EXPECT_GE(status["document"]["data"]["seen"]["p"].get<int>(), 3);
}

TEST_F(Backup, NothingIsOverwrittenAndOnlyAWholeBackupRestores) {
  ServerProcess server;
  const auto& dir = server.data_dir();
  ASSERT_EQ(run_admin(dir, {"org", "create", "--id", "acme", "--name", "Acme"}).exit_code, 0);
  ASSERT_EQ(run_admin(dir, {"backup", "--to", backup_.string()}).exit_code, 0);
  // Kept to compare at the end: a refused backup that touched the existing one could change this
  // text.
  const auto manifest = text_of(backup_ / "quorvel-backup.json");
  // This first restore succeeds and fills restored_, which the case of restoring over a restored
  // folder relies on.
  ASSERT_EQ(run_admin(restored_, {"restore", "--from", backup_.string()}).exit_code, 0);

  // Holds a secrets folder but no manifest, so having a familiar subfolder is not enough to pass
  // for a backup.
  const auto not_a_backup = fresh_test_dir("backup-not-one");
  fs::create_directories(not_a_backup / "secrets");
  struct Case {
    const char* name;
    fs::path data_dir;
    std::vector<std::string> args;
  };
  // Each command is refused for a reason of its own: the target is taken in three of them, and the
  // source is missing or is no backup in the other two. Paths that do not exist yet, such as
  // elsewhere and b, are chosen so that the checks after the loop can tell whether a refused
  // command created them.
  const std::vector<Case> refused = {
      {"a backup onto an existing one", dir, {"backup", "--to", backup_.string()}},
      {"a backup of a missing folder", dir / "nothing", {"backup", "--to", (dir / "b").string()}},
      {"a restore over live data", dir, {"restore", "--from", backup_.string()}},
      {"a restore over a restored folder", restored_, {"restore", "--from", backup_.string()}},
      {"a restore from a folder that is not a backup",
       restored_ / "elsewhere",
       {"restore", "--from", not_a_backup.string()}},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const auto answer = run_admin(c.data_dir, c.args);
    // A refusal must show both in the exit code, for scripts, and as a message on the error
    // output.
    EXPECT_NE(answer.exit_code, 0) << answer.out;
    EXPECT_FALSE(answer.err.empty());
  }
  EXPECT_EQ(text_of(backup_ / "quorvel-backup.json"), manifest);
  // Refused commands leave no half-made target behind.
  EXPECT_FALSE(fs::exists(restored_ / "elsewhere"));
  EXPECT_FALSE(fs::exists(dir / "b"));
  fs::remove_all(not_a_backup);
}

}  // namespace
}  // namespace quorvel::testing
