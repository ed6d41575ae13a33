// Carries live-query messages from the hub thread to their connections on the I/O thread.
// Messages sent close together share one wake-up of the I/O thread: a change seen by a thousand
// listeners costs one hand-over, not a thousand.
#pragma once

#include "realtime/listen_hub.h"

#include <boost/asio/io_context.hpp>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace quorvel::net {

// A connection's end: receives its messages on the I/O thread.
class ListenRecipient {
 public:
  virtual ~ListenRecipient() = default;
  virtual void receive(realtime::Outgoing message) = 0;
};

class ListenCourier : public std::enable_shared_from_this<ListenCourier> {
 public:
  explicit ListenCourier(boost::asio::io_context& io) : io_(io) {}

  // Any thread. The recipient receives the message on the I/O thread, in sending order.
  void send(std::shared_ptr<ListenRecipient> recipient, realtime::Outgoing message);

 private:
  void hand_over();

  boost::asio::io_context& io_;
  std::mutex mutex_;
  std::vector<std::pair<std::shared_ptr<ListenRecipient>, realtime::Outgoing>> waiting_;
  bool handover_posted_ = false;
};

}  // namespace quorvel::net
