#include "net/connection_slots.h"

namespace quorvel::net {

ConnectionSlot& ConnectionSlot::operator=(ConnectionSlot&& other) noexcept {
  if (this != &other) {
    if (owner_) owner_->give_back();
    owner_ = std::move(other.owner_);
  }
  return *this;
}

ConnectionSlot::~ConnectionSlot() {
  if (owner_) owner_->give_back();
}

std::optional<ConnectionSlot> ConnectionSlots::take() {
  std::size_t now = open_.load();
  do {
    if (now >= max_) return std::nullopt;
  } while (!open_.compare_exchange_weak(now, now + 1));
  return ConnectionSlot(shared_from_this());
}

}  // namespace quorvel::net
