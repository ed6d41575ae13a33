// The outbox: queued mail survives a restart and is delivered; failures are retried with back-off.
#include "mail/mail_delivery.h"
#include "common/sqlite.h"
#include "mail/outbox.h"
#include "support/server_process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <thread>

namespace fs = std::filesystem;
using quorvel::mail::MailDelivery;
using quorvel::mail::MailSettings;
using quorvel::mail::MailState;
using quorvel::mail::Outbox;

namespace {

// Each test gets its own path, made from its name and the process id, so tests and parallel runs
// do not share an outbox. Only removal happens here; the folder is not created.
fs::path fresh_folder(const std::string& name) {
  auto dir =
      fs::temp_directory_path() / ("quorvel-mail-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  return dir;
}

TEST(MailOutbox, MailQueuedWhileStoppedIsDeliveredByTheNextServer) {
  const auto dir = fresh_folder("restart");
  std::int64_t id = 0;
  {
    // The scope closes this outbox before the server starts, so the server can learn of the
    // message only from the database.
    Outbox outbox(quorvel::sqlite::open_platform_database(dir));
    id = outbox.enqueue({"chloe@exemple.fr", "Réunion d'équipe", "Texte accentué é", ""}, 1);
  }
  {
    // The server is stopped before its folder is removed (it may still be writing to it).
    quorvel::testing::ServerProcess server({"--data-dir", dir.string()});
    const auto eml = dir / "mail" / ("message-" + std::to_string(id) + ".eml");
    // Waits up to 100 × 50 ms = 5 s, and stops as soon as the file appears.
    for (int i = 0; i < 100 && !fs::exists(eml); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(fs::exists(eml));
    Outbox outbox(quorvel::sqlite::open_platform_database(dir));
    // The file can appear before the message is marked as sent, so the state gets its own wait of
    // up to 50 × 50 ms = 2.5 s.
    for (int i = 0; i < 50 && outbox.state(id) != MailState::kSent; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(outbox.state(id), MailState::kSent);
  }
  fs::remove_all(dir);
}

TEST(MailOutbox, FailedDeliveryStaysQueuedForARetry) {
  const auto dir = fresh_folder("retry");
  Outbox outbox(quorvel::sqlite::open_platform_database(dir));
  const auto id = outbox.enqueue({"chloe@exemple.fr", "Sujet", "Texte", ""}, 1);
  MailSettings settings;
  // Nothing listens on this port: the attempt fails.
  settings.smtp = quorvel::mail::SmtpSettings{
      "smtp://127.0.0.1:" + std::to_string(quorvel::testing::free_port()), "", "", true};
  MailDelivery delivery(outbox, settings);
  // The count covers messages delivered, not attempts: one was tried here, and the result is 0.
  EXPECT_EQ(delivery.deliver_due(), 0);
  EXPECT_EQ(outbox.state(id), MailState::kPending);
  // Half of the largest value is later than any back-off and leaves room if something is added to
  // it.
  EXPECT_TRUE(outbox.due(std::numeric_limits<std::int64_t>::max() / 2, 10).size() == 1);
  EXPECT_TRUE(outbox.due(0, 10).empty());  // not due again before its back-off
  fs::remove_all(dir);
}

TEST(MailOutbox, BackOffDoublesUpToOneHour) {
  // The delay is 30 s × 2^(attempts - 1). Attempt 7 gives 30 × 64 = 1920; attempt 8 would give
  // 3840 and is capped at 3600. Attempt 20 checks that the cap still holds when the doubling would
  // be huge.
  const std::pair<int, std::int64_t> cases[] = {{1, 30},   {2, 60},   {3, 120},
                                                {7, 1920}, {8, 3600}, {20, 3600}};
  for (const auto& [attempts, delay] : cases) {
    EXPECT_EQ(quorvel::mail::retry_delay(attempts), delay) << attempts;
  }
}

TEST(MailMessage, HeadersCannotBeInjected) {
  const auto eml = quorvel::mail::render_eml(
      {"victime@exemple.fr\r\nBcc: autre@exemple.fr", "Sujet\r\nX-Evil: 1", "Texte", ""},
      "Quorvel <no-reply@quorvel.local>", 0, "id@quorvel");
  // The line break is part of the search because the text may stay inside the recipient or subject
  // value. It would become a header of its own only at the start of a line.
  EXPECT_EQ(eml.find("\r\nBcc:"), std::string::npos);
  EXPECT_EQ(eml.find("\r\nX-Evil"), std::string::npos);
}

}  // namespace
