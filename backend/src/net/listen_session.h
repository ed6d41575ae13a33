// One WebSocket connection carrying live-query targets (docs/protocol.md §7).
#pragma once

#include "auth/access_signals.h"
#include "auth/caller.h"
#include "net/connection_slots.h"
#include "net/http_server.h"
#include "net/listen_accounts.h"
#include "net/listen_courier.h"
#include "realtime/listen_hub_pool.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <memory>

namespace quorvel::net {

struct ListenLimits {
  std::size_t max_queued_messages = 4096;
  std::size_t max_queued_bytes = std::size_t{32} << 20;
  std::size_t max_message_bytes = std::size_t{1} << 20;
  // Before the connection signs in, messages are small (an auth message, public listens).
  std::size_t max_anonymous_message_bytes = std::size_t{64} << 10;
  // Targets open at once on one connection.
  std::size_t max_targets = 1000;
};

// What a connection checks its caller with: the token verifier, and the signals that make it
// check again when the account's access changes.
struct ListenAccess {
  const auth::TokenVerifier& verifier;
  const auth::AccessSignals& signals;
};

// Starts serving an upgraded connection; the session lives as long as the connection, and holds
// its slot and its place in `accounts` until then. A signed-in session lasts as long as its ID
// token: it is renewed on the socket, and the session's targets stop when it expires or is revoked.
void start_listen_session(boost::asio::io_context& io, boost::asio::ip::tcp::socket socket,
                          http::Request request, ConnectionSlot slot, realtime::ListenHubPool& hub,
                          ListenAccess access, ListenAccounts& accounts,
                          std::shared_ptr<ListenCourier> courier, ListenLimits limits = {});

}  // namespace quorvel::net
