#include "net/listen_threads.h"

#include "net/listen_session.h"

#include <spdlog/spdlog.h>
#include <boost/asio/post.hpp>

namespace quorvel::net {

namespace asio = boost::asio;

ListenThreads::ListenThreads(std::size_t count) {
  lanes_.reserve(count);
  for (std::size_t i = 0; i < std::max<std::size_t>(count, 1); ++i) {
    auto lane = std::make_unique<Lane>();
    lane->thread = std::thread([&io = lane->io] {
      for (;;) {
        try {
          io.run();
          return;
        } catch (const std::exception& e) {
          spdlog::error("live query connection thread: {}", e.what());
        }
      }
    });
    lanes_.push_back(std::move(lane));
  }
}

ListenThreads::~ListenThreads() { stop(); }

void ListenThreads::stop() {
  for (auto& lane : lanes_) {
    lane->work.reset();
    lane->io.stop();
  }
  for (auto& lane : lanes_) {
    if (lane->thread.joinable()) lane->thread.join();
  }
}

void ListenThreads::start_session(asio::ip::tcp::socket socket, Request request,
                                  realtime::ListenHub& hub, const auth::TokenVerifier& verifier) {
  Lane& lane = *lanes_[next_++ % lanes_.size()];
  boost::system::error_code error;
  const auto protocol = socket.local_endpoint(error).protocol();
  if (error) return;  // the peer is already gone
  asio::ip::tcp::socket moved(lane.io);
  moved.assign(protocol, socket.release(), error);
  if (error) {
    spdlog::warn("cannot hand a live query connection over: {}", error.message());
    return;
  }
  asio::post(lane.io, [&lane, &hub, &verifier, moved = std::move(moved),
                       request = std::move(request)]() mutable {
    start_listen_session(lane.io, std::move(moved), std::move(request), hub, verifier,
                         lane.courier);
  });
}

}  // namespace quorvel::net
