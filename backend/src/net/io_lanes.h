// I/O threads that each run an io_context of their own. A connection handed to a lane stays on
// its thread for its whole life, so its handlers never run at the same time; connections are
// spread over the lanes in turn.
#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace quorvel::net {

class IoLanes {
 public:
  explicit IoLanes(std::size_t count);
  ~IoLanes();
  IoLanes(const IoLanes&) = delete;
  IoLanes& operator=(const IoLanes&) = delete;

  [[nodiscard]] std::size_t size() const { return lanes_.size(); }
  boost::asio::io_context& io(std::size_t lane) { return lanes_[lane]->io; }
  // The lane for the next connection.
  std::size_t next() { return next_++ % lanes_.size(); }
  // The same connection, on `lane`'s io_context; nothing when the peer is already gone.
  std::optional<boost::asio::ip::tcp::socket> adopt(std::size_t lane,
                                                    boost::asio::ip::tcp::socket socket);
  // Stops and joins the threads; handlers not yet run are dropped with this object.
  void stop();

 private:
  struct Lane {
    boost::asio::io_context io{1};
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{
        io.get_executor()};
    std::thread thread;
  };
  std::vector<std::unique_ptr<Lane>> lanes_;
  std::atomic<std::size_t> next_{0};
};

// One lane per core, at most eight.
std::size_t default_lane_count();

}  // namespace quorvel::net
