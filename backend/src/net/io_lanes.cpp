/*
 * Starts one thread per lane, each running its own io_context, and moves sockets onto them.
 * stop(), which the destructor also calls, ends the loops and joins the threads.
 */
#include "net/io_lanes.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace quorvel::net {

IoLanes::IoLanes(std::size_t count) {
  count = std::max<std::size_t>(count, 1);
  lanes_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    auto lane = std::make_unique<Lane>();
    lane->thread = std::thread([&io = lane->io] {
      // A handler's exception leaves run(), which may be called again without restart(); a normal
      // return ends the thread.
      for (;;) {
        try {
          io.run();
          return;
        } catch (const std::exception& e) {
          spdlog::error("I/O thread: {}", e.what());
        }
      }
    });
    lanes_.push_back(std::move(lane));
  }
}

IoLanes::~IoLanes() { stop(); }

void IoLanes::stop() {
  // Every lane is told to stop before the first join, so they wind down together.
  for (auto& lane : lanes_) {
    lane->work.reset();
    lane->io.stop();
  }
  for (auto& lane : lanes_) {
    if (lane->thread.joinable()) lane->thread.join();
  }
}

std::optional<boost::asio::ip::tcp::socket> IoLanes::adopt(std::size_t lane,
                                                           boost::asio::ip::tcp::socket socket) {
  boost::system::error_code error;
  const auto protocol = socket.local_endpoint(error).protocol();
  if (error) return std::nullopt;
  boost::asio::ip::tcp::socket moved(lanes_[lane]->io);
  // A socket cannot change io_context, so its native handle is released and assigned to a new one.
  moved.assign(protocol, socket.release(), error);
  if (error) {
    spdlog::warn("cannot move a connection to its I/O thread: {}", error.message());
    return std::nullopt;
  }
  return moved;
}

std::size_t default_lane_count() {
  // hardware_concurrency() may return 0, which gives 1; 16 gives 8.
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
}

}  // namespace quorvel::net
