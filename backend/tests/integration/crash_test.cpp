// kill -9 during a stream of acknowledged writes: after a restart every acknowledged write is
// there.
#include "documents_fixture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <set>
#include <thread>

namespace quorvel::testing {
namespace {

using Crash = DocumentsFixture;

TEST_F(Crash, AcknowledgedWritesSurviveKill9) {
  std::mutex mutex;
  std::condition_variable acknowledgement;
  std::set<int> acknowledged;
  std::atomic<bool> stop = false;
  std::atomic<int> next = 0;
  std::vector<std::thread> writers;
  writers.reserve(4);
  for (int w = 0; w < 4; ++w) {
    writers.emplace_back([&] {
      while (!stop) {
        const int key = next++;
        const std::string body =
            R"({"writes":[{"op":"update","path":"orgs/o1/users/u1","fields":[{"path":["featuresSeen","k)" +
            std::to_string(key) + R"("],"value":true}]}]})";
        try {
          auto [status, answer] = call("commit", body, token_u1_);
          if (status == 200) {
            std::lock_guard lock(mutex);
            acknowledged.insert(key);
            acknowledgement.notify_one();
          }
        } catch (const std::exception&) {
          // The server died mid-request: not acknowledged.
        }
      }
    });
  }
  // Kill the server in the middle of the stream, once enough writes have been acknowledged.
  {
    std::unique_lock lock(mutex);
    acknowledgement.wait_for(lock, std::chrono::seconds(30),
                             [&] { return acknowledged.size() > 50; });
  }
  server_->stop(SIGKILL);
  stop = true;
  for (auto& w : writers) w.join();
  ASSERT_GT(acknowledged.size(), 20U);

  server_->restart();
  auto [status, answer] = call("get", R"({"path":"orgs/o1/users/u1"})", token_u1_);
  ASSERT_EQ(status, 200);
  const auto& seen = answer["document"]["data"]["featuresSeen"];
  std::size_t missing = 0;
  for (const int key : acknowledged) missing += seen.contains("k" + std::to_string(key)) ? 0 : 1;
  EXPECT_EQ(missing, 0U) << "of " << acknowledged.size() << " acknowledged writes";
}

}  // namespace
}  // namespace quorvel::testing
