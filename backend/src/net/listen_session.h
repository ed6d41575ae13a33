// One WebSocket connection carrying live-query targets (docs/protocol.md §7).
#pragma once

#include "auth/caller.h"
#include "net/http_server.h"
#include "net/listen_courier.h"
#include "realtime/listen_hub.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <memory>

namespace quorvel::net {

struct ListenLimits {
  std::size_t max_queued_messages = 4096;
  std::size_t max_queued_bytes = std::size_t{32} << 20;
  std::size_t max_message_bytes = std::size_t{1} << 20;
};

// Starts serving an upgraded connection; the session lives as long as the connection.
void start_listen_session(boost::asio::io_context& io, boost::asio::ip::tcp::socket socket,
                          Request request, realtime::ListenHub& hub,
                          const auth::TokenVerifier& verifier,
                          std::shared_ptr<ListenCourier> courier, ListenLimits limits = {});

}  // namespace quorvel::net
