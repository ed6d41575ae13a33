// The retention job is due as soon as a server first starts on a data folder: notifications read
// long ago are gone soon after, and nothing else is touched. (Later starts keep the next run the
// scheduler's table holds, a day after the last one.)
#include "common/clock.h"
#include "people/admin_cli.h"
#include "people/http_json.h"
#include "store/store.h"
#include "support/documents.h"
#include "support/server_process.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

using nlohmann::json;
using quorvel::functions::create_write;
using quorvel::functions::timestamp_value;

namespace {

// The notes are written straight into the store while no server runs, then looked at through the
// HTTP API of a server started on the same folder, so only the job at start-up can have removed
// one.
TEST(RetentionAtStart, RemovesOldReadNotificationsWhenTheServerStarts) {
  // The process id keeps test processes running side by side in separate folders, and a folder
  // left by an earlier run with the same id is cleared first.
  const auto dir =
      std::filesystem::temp_directory_path() / ("quorvel-retention-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_EQ(quorvel::testing::run_admin(dir, {"org", "create", "--id", "acme", "--name", "Acme"})
                .exit_code,
            0);
  ASSERT_EQ(quorvel::testing::run_admin(
                dir, {"member", "add", "--org", "acme", "--uid", "lea", "--email", "lea@acme.fr"})
                .exit_code,
            0);
  const std::string notes = "orgs/acme/users/lea/notifications/";
  // The server goes by its own clock, so the ages are counted from the real time. 120 and 5 days
  // are far enough from the limit that the seconds the test takes do not matter.
  const std::int64_t now = quorvel::epoch_seconds();
  constexpr std::int64_t kDay = 86400;
  {
    // The store lives in a block of its own and is closed at its end, before the server opens the
    // same folder.
    auto store = quorvel::store::open_sqlite_store({dir});
    ASSERT_TRUE(store.ok());
    quorvel::functions::Documents documents(**store);
    ASSERT_TRUE(
        documents
            .commit(json::array(
                {create_write(notes + "old-read",
                              {{"isRead", true}, {"readAt", timestamp_value(now - 120 * kDay)}}),
                 create_write(notes + "recent-read",
                              {{"isRead", true}, {"readAt", timestamp_value(now - 5 * kDay)}}),
                 create_write(
                     notes + "old-unread",
                     {{"isRead", false}, {"createdAt", timestamp_value(now - 200 * kDay)}})}))
            .ok());
    (*store)->close();
  }
  quorvel::testing::ServerProcess server({"--data-dir", dir.string()});

  const auto token = quorvel::testing::mint_token(dir, "lea", "acme");
  // at() throws when the answer has no document part, so a refused request fails the test instead
  // of passing for a removed note.
  const auto exists = [&](const std::string& id) {
    return quorvel::testing::post_json(server.port(), "/v1/get", {{"path", notes + id}}, token)
        .at("document")
        .value("exists", false);
  };
  // Polls for at most 200 pauses of 50 ms, about 10 s plus the requests, and stops as soon as the
  // note is gone.
  for (int i = 0; i < 200 && exists("old-read"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(exists("old-read"));
  EXPECT_TRUE(exists("recent-read"));
  EXPECT_TRUE(exists("old-unread"));
  server.stop(SIGTERM);
  std::filesystem::remove_all(dir);
}

}  // namespace
