// Live-query connections run on I/O threads of their own, apart from the requests: sending one
// change to thousands of listeners is spread over the cores and does not hold up requests.
#pragma once

#include "net/http_server.h"
#include "net/io_lanes.h"
#include "net/listen_courier.h"
#include "net/listen_session.h"
#include "realtime/listen_hub.h"

#include <memory>
#include <vector>

namespace quorvel::net {

class ListenThreads {
 public:
  explicit ListenThreads(std::size_t count);

  // Moves an upgraded connection to the next thread and serves it there.
  void start_session(boost::asio::ip::tcp::socket socket, Request request, realtime::ListenHub& hub,
                     ListenAccess access);
  // Stops the threads; the connections are dropped when this object goes.
  void stop() { lanes_.stop(); }

 private:
  IoLanes lanes_;
  std::vector<std::shared_ptr<ListenCourier>> couriers_;  // one per lane
};

}  // namespace quorvel::net
