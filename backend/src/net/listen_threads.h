// Live-query connections run on I/O threads of their own, apart from the requests: sending one
// change to thousands of listeners is spread over the cores and does not hold up requests.
#pragma once

#include "net/connection_slots.h"
#include "net/http_server.h"
#include "net/io_lanes.h"
#include "net/listen_accounts.h"
#include "net/listen_courier.h"
#include "net/listen_session.h"
#include "realtime/listen_hub_pool.h"

#include <memory>
#include <vector>

namespace quorvel::net {

class ListenThreads {
 public:
  // Live-query connections signed in as one account, at most.
  static constexpr std::size_t kMaxConnectionsPerAccount = 20;

  explicit ListenThreads(std::size_t count);

  // Moves an upgraded connection to the next thread and serves it there.
  void start_session(boost::asio::ip::tcp::socket socket, http::Request request,
                     ConnectionSlot slot, realtime::ListenHubPool& hub, ListenAccess access);
  // Stops the threads; the connections are dropped when this object goes.
  void stop() { lanes_.stop(); }

 private:
  IoLanes lanes_;
  std::vector<std::shared_ptr<ListenCourier>> couriers_;  // one per lane
  ListenAccounts accounts_{kMaxConnectionsPerAccount};
};

}  // namespace quorvel::net
