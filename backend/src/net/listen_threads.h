// Live-query connections run on I/O threads of their own, apart from the requests: sending one
// change to thousands of listeners is spread over the cores and does not hold up requests.
// Each connection stays on one thread for its whole life.
#pragma once

#include "auth/caller.h"
#include "net/http_server.h"
#include "net/listen_courier.h"
#include "realtime/listen_hub.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace quorvel::net {

class ListenThreads {
 public:
  explicit ListenThreads(std::size_t count);
  ~ListenThreads();
  ListenThreads(const ListenThreads&) = delete;
  ListenThreads& operator=(const ListenThreads&) = delete;

  // Moves an upgraded connection to the next thread and serves it there.
  void start_session(boost::asio::ip::tcp::socket socket, Request request, realtime::ListenHub& hub,
                     const auth::TokenVerifier& verifier);
  // Stops the threads; the connections are dropped when this object goes.
  void stop();

 private:
  struct Lane {
    boost::asio::io_context io{1};
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{
        io.get_executor()};
    std::shared_ptr<ListenCourier> courier = std::make_shared<ListenCourier>(io);
    std::thread thread;
  };
  std::vector<std::unique_ptr<Lane>> lanes_;
  std::atomic<std::size_t> next_{0};
};

}  // namespace quorvel::net
