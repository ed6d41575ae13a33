// The worker pool's bound: past its threads and its waiting room, run() refuses at once instead
// of queueing, and the HTTP server answers the refusal with 503 and Retry-After.
#include "net/worker_pool.h"
#include "net/http_server.h"
#include "support/server_process.h"

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <future>
#include <string>
#include <thread>
#include <vector>

namespace quorvel::net {
namespace {

namespace asio = boost::asio;

// Blocks the pool thread that runs it until open() is called.
class Gate {
 public:
  void open() { opened_.set_value(); }
  int pass() {
    waiting_.wait();
    return 1;
  }

 private:
  std::promise<void> opened_;
  std::shared_future<void> waiting_ = opened_.get_future().share();
};

// Starts `work` on `pool` from a coroutine of `io`; `outcome` says how it ended.
void start_job(asio::io_context& io, WorkerPool& pool, const std::function<int()>& work,
               std::string& outcome) {
  asio::co_spawn(
      io, [&pool, work]() -> asio::awaitable<int> { co_return co_await pool.run<int>(work); },
      [&outcome](const std::exception_ptr& failure, int) {
        if (!failure) {
          outcome = "done";
          return;
        }
        try {
          std::rethrow_exception(failure);
        } catch (const WorkerPool::Full&) {
          outcome = "refused";
        }
      });
}

TEST(WorkerPool, RefusesWorkBeyondItsThreadsAndWaitingRoom) {
  WorkerPool pool(1, 2);
  Gate gate;
  asio::io_context io;
  std::vector<std::string> outcomes(5);
  for (auto& outcome : outcomes)
    start_job(
        io, pool, [&gate] { return gate.pass(); }, outcome);
  io.poll();  // each job is admitted or refused before it suspends
  EXPECT_EQ(outcomes, (std::vector<std::string>{"", "", "", "refused", "refused"}));
  gate.open();
  io.run();
  io.restart();
  EXPECT_EQ(outcomes, (std::vector<std::string>{"done", "done", "done", "refused", "refused"}));
  // Finished work gives its room back.
  std::vector<std::string> again(3);
  for (auto& outcome : again)
    start_job(
        io, pool, [] { return 1; }, outcome);
  io.run();
  EXPECT_EQ(again, (std::vector<std::string>(3, "done")));
}

TEST(WorkerPool, AFullPoolIsAnsweredWith503AndRetryAfter) {
  WorkerPool pool(1, 0);
  asio::io_context io;
  ServerConfig config;
  config.port = 0;
  config.connection_threads = 1;
  HttpServer server(io, config);
  server.add_async_route(
      [&pool](const http::Request& request) -> asio::awaitable<std::optional<http::Response>> {
        if (request.target() != "/work") co_return std::nullopt;
        co_await pool.run<int>([] { return 1; });
        co_return http::make_json_response(request, http::status::ok, "{}");
      });
  server.start();
  std::thread serving([&io] { io.run(); });

  // The pool's only thread is busy and it has no waiting room.
  Gate gate;
  asio::io_context holder;
  std::string held;
  start_job(
      holder, pool, [&gate] { return gate.pass(); }, held);
  holder.poll();

  const auto refused = testing::http_request(server.port(), "GET", "/work");
  EXPECT_EQ(refused.status, 503);
  EXPECT_NE(refused.headers.find("Retry-After: 1"), std::string::npos) << refused.headers;
  EXPECT_NE(refused.body.find(R"("code":"unavailable")"), std::string::npos) << refused.body;

  gate.open();
  holder.run();
  EXPECT_EQ(held, "done");
  EXPECT_EQ(testing::http_request(server.port(), "GET", "/work").status, 200);

  server.stop();
  io.stop();
  serving.join();
}

}  // namespace
}  // namespace quorvel::net
