// Runs blocking work (password hashing, SQLite reads, file I/O, account and callable handlers that
// wait on a commit) on a few threads of its own, so that the I/O threads keep serving other
// requests.
#pragma once

#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

namespace quorvel::net {

class WorkerPool {
 public:
  // Thrown by run() when the pool already has `max_waiting` jobs waiting for a thread; the HTTP
  // server answers it with 503 and Retry-After.
  class Full : public std::runtime_error {
   public:
    Full() : std::runtime_error("worker pool full") {}
  };

  static constexpr std::size_t kDefaultMaxWaiting = 1024;

  // `max_waiting` bounds the jobs queued behind the busy threads, so that a flood of requests
  // cannot grow the queue (and the memory it holds) without end.
  explicit WorkerPool(std::size_t threads, std::size_t max_waiting = kDefaultMaxWaiting)
      : pool_(threads), max_pending_(threads + max_waiting) {}
  ~WorkerPool() { pool_.join(); }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs `work` on the pool and resumes the calling coroutine on its own executor with the
  // result; an exception thrown by `work` is rethrown in the coroutine. Throws Full, without
  // running `work`, when the queue is full.
  template <typename T>
  boost::asio::awaitable<T> run(std::function<T()> work) {
    namespace asio = boost::asio;
    using Boxed = std::shared_ptr<T>;
    if (pending_.fetch_add(1) >= max_pending_) {
      pending_.fetch_sub(1);
      throw Full();
    }
    auto executor = co_await asio::this_coro::executor;
    Boxed outcome = co_await asio::async_initiate<decltype(asio::use_awaitable),
                                                  void(std::exception_ptr, Boxed)>(
        [this, &work, executor](auto handler) {
          auto shared = std::make_shared<decltype(handler)>(std::move(handler));
          asio::post(pool_, [this, shared, executor, work = std::move(work)] {
            std::exception_ptr failure;
            Boxed result;
            try {
              result = std::make_shared<T>(work());
            } catch (...) {
              failure = std::current_exception();
            }
            pending_.fetch_sub(1);
            asio::post(executor,
                       [shared, failure, result]() mutable { (*shared)(failure, result); });
          });
        },
        asio::use_awaitable);
    co_return std::move(*outcome);
  }

 private:
  boost::asio::thread_pool pool_;
  const std::size_t max_pending_;  // running and waiting
  std::atomic<std::size_t> pending_{0};
};

}  // namespace quorvel::net
