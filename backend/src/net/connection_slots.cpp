/*
 * Counts open connections in total and per address key under one mutex. take() hands out a slot
 * that owns its place, attribute() moves that place to another key, and the slot's destructor or
 * move assignment returns it through give_back().
 */
#include "net/connection_slots.h"

#include <boost/asio/ip/network_v6.hpp>

namespace quorvel::net {

namespace ip = boost::asio::ip;

std::string address_key(ip::address address) {
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    address = ip::make_address_v4(ip::v4_mapped, address.to_v6());
  }
  if (address.is_v4()) return address.to_string();
  // Clears the lower 64 bits, so that all addresses of one /64 share a key.
  return ip::network_v6(address.to_v6(), 64).canonical().to_string();
}

std::string address_key(std::string_view address) {
  boost::system::error_code error;
  const auto parsed = ip::make_address(std::string(address), error);
  return error ? std::string(address) : address_key(parsed);
}

ConnectionSlot& ConnectionSlot::operator=(ConnectionSlot&& other) noexcept {
  if (this != &other) {
    // The old place is returned while address_ still holds the key it was counted under.
    if (owner_) owner_->give_back(address_);
    owner_ = std::move(other.owner_);
    address_ = std::move(other.address_);
  }
  return *this;
}

ConnectionSlot::~ConnectionSlot() {
  if (owner_) owner_->give_back(address_);
}

ConnectionSlots::ConnectionSlots(std::size_t max, std::size_t max_per_address)
    : max_(max), max_per_address_(max_per_address) {}

bool ConnectionSlots::admits(const Count& count, std::size_t others) const {
  if (count.open >= max_per_address_) return false;
  // With max_ 100 the reserve is 10: while fewer than 90 others are open only the per-address
  // limit applies; from 90 on, an address must hold 7 or fewer.
  return others < max_ - reserve() || count.open < kLightAddress;
}

ConnectionSlots::Verdict ConnectionSlots::add_to(const std::string& address, std::size_t others) {
  Verdict verdict;
  if (address.empty()) return verdict;
  auto& count = by_address_[address];
  if (admits(count, others)) {
    ++count.open;
    return verdict;
  }
  verdict.refusal = Refusal::kAddressFull;
  verdict.first_for_address = !count.refused;
  count.refused = true;
  // Only reached with none open when max_per_address_ is 0. `count` refers into the map and must
  // not be used after this.
  if (count.open == 0) by_address_.erase(address);
  return verdict;
}

ConnectionSlots::Taken ConnectionSlots::take(const std::string& address) {
  Taken taken;
  std::lock_guard lock(mutex_);
  if (open_ >= max_) {
    taken.verdict.refusal = Refusal::kServerFull;
    return taken;
  }
  taken.verdict = add_to(address, open_);
  if (taken.verdict.refusal != Refusal::kNone) return taken;
  ++open_;
  // shared_from_this() requires this object to be owned by a shared_ptr. The temporary slot is
  // moved from and left without an owner, so its destructor does not lock mutex_ a second time.
  taken.slot = ConnectionSlot(shared_from_this(), address);
  return taken;
}

ConnectionSlots::Verdict ConnectionSlots::attribute(ConnectionSlot& slot,
                                                    const std::string& address) {
  // Without this, a slot at its address's limit would be refused its own place.
  if (slot.address_ == address) return {};
  std::lock_guard lock(mutex_);
  // This connection is already among the open ones.
  const Verdict verdict = add_to(address, open_ - 1);
  // The new key is counted before the old one is dropped, so a refusal leaves nothing to restore.
  // open_ stays the same either way.
  if (verdict.refusal != Refusal::kNone) return verdict;
  remove_from(slot.address_);
  slot.address_ = address;
  return verdict;
}

std::size_t ConnectionSlots::open() const {
  std::lock_guard lock(mutex_);
  return open_;
}

void ConnectionSlots::give_back(const std::string& address) {
  std::lock_guard lock(mutex_);
  remove_from(address);
  --open_;
}

void ConnectionSlots::remove_from(const std::string& address) {
  if (address.empty()) return;
  const auto entry = by_address_.find(address);
  if (entry == by_address_.end()) return;
  // Dropping the entry also forgets its `refused` mark, and keeps the map no larger than the set
  // of connected addresses.
  if (--entry->second.open == 0) by_address_.erase(entry);
}

}  // namespace quorvel::net
