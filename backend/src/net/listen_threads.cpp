/*
 * Spreads upgraded connections over a fixed set of I/O lanes, with one courier per lane shared by
 * its sessions. The chosen lane adopts the socket first; the session is then created in a job
 * posted to that same lane.
 */
#include "net/listen_threads.h"

#include <boost/asio/post.hpp>

namespace quorvel::net {

namespace asio = boost::asio;

ListenThreads::ListenThreads(std::size_t count) : lanes_(count) {
  couriers_.reserve(lanes_.size());
  for (std::size_t i = 0; i < lanes_.size(); ++i) {
    couriers_.push_back(std::make_shared<ListenCourier>(lanes_.io(i)));
  }
}

void ListenThreads::start_session(asio::ip::tcp::socket socket, http::Request request,
                                  ConnectionSlot slot, realtime::ListenHubPool& hub,
                                  ListenAccess access) {
  const std::size_t lane = lanes_.next();
  auto moved = lanes_.adopt(lane, std::move(socket));
  // Without an adopted socket no session starts, and the slot is released along with the
  // parameters.
  if (!moved) return;
  auto& io = lanes_.io(lane);
  // The hub and the accounts are captured by reference, so both must outlive the job.
  asio::post(io, [&io, &hub, access, &accounts = accounts_, courier = couriers_[lane],
                  socket = std::move(*moved), request = std::move(request),
                  slot = std::move(slot)]() mutable {
    start_listen_session(io, std::move(socket), std::move(request), std::move(slot), hub, access,
                         accounts, std::move(courier));
  });
}

}  // namespace quorvel::net
