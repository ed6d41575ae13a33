/*
 * Queues messages under a mutex and posts one hand-over for all that gather before it runs.
 */
#include "net/listen_courier.h"

#include <boost/asio/post.hpp>

namespace quorvel::net {

void ListenCourier::send(std::shared_ptr<ListenRecipient> recipient, realtime::Outgoing message) {
  std::lock_guard lock(mutex_);
  waiting_.emplace_back(std::move(recipient), std::move(message));
  if (handover_posted_) return;
  handover_posted_ = true;
  // The captured shared_ptr keeps the courier alive until the hand-over has run.
  boost::asio::post(io_, [self = shared_from_this()] { self->hand_over(); });
}

void ListenCourier::hand_over() {
  std::vector<std::pair<std::shared_ptr<ListenRecipient>, realtime::Outgoing>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(waiting_);
    // Cleared under the same lock as the swap, so a later send() posts anew and no message is
    // stranded.
    handover_posted_ = false;
  }
  for (auto& [recipient, message] : batch) recipient->receive(std::move(message));
}

}  // namespace quorvel::net
