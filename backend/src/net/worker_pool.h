// Runs blocking work (password hashing, account and callable handlers that wait on SQLite or on a
// commit) on a few threads of its own, so that the I/O threads keep serving other requests.
#pragma once

#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>

namespace quorvel::net {

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads) : pool_(threads) {}
  ~WorkerPool() { pool_.join(); }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs `work` on the pool and resumes the calling coroutine on its own executor with the
  // result; an exception thrown by `work` is rethrown in the coroutine.
  template <typename T>
  boost::asio::awaitable<T> run(std::function<T()> work) {
    namespace asio = boost::asio;
    using Boxed = std::shared_ptr<T>;
    auto executor = co_await asio::this_coro::executor;
    Boxed outcome = co_await asio::async_initiate<decltype(asio::use_awaitable),
                                                  void(std::exception_ptr, Boxed)>(
        [this, &work, executor](auto handler) {
          auto shared = std::make_shared<decltype(handler)>(std::move(handler));
          asio::post(pool_, [shared, executor, work = std::move(work)] {
            std::exception_ptr failure;
            Boxed result;
            try {
              result = std::make_shared<T>(work());
            } catch (...) {
              failure = std::current_exception();
            }
            asio::post(executor,
                       [shared, failure, result]() mutable { (*shared)(failure, result); });
          });
        },
        asio::use_awaitable);
    co_return std::move(*outcome);
  }

 private:
  boost::asio::thread_pool pool_;
};

}  // namespace quorvel::net
