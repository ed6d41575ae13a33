// The connections the server holds open at once, HTTP and WebSocket together, in all and per
// client address. Each accepted connection takes a slot and gives it back when it closes, on
// whichever thread serves it; beyond the limits, new connections are refused at once.
//
// One address may hold `max_per_address` connections, so that a client flooding connections
// cannot lock everyone else out. The last tenth of the total is kept for addresses holding fewer
// than kLightAddress connections (a member's program holds a few): addresses that each hold many
// cannot fill the server between them, whatever the per-address limit is set to.
#pragma once

#include <boost/asio/ip/address.hpp>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quorvel::net {

class ConnectionSlots;

// The key connections are counted under: an IPv4 address as it is (also when reached over IPv6),
// an IPv6 address by its /64 network, which one subscriber usually holds whole.
std::string address_key(boost::asio::ip::address address);
// Same, from an address's text; the text as it is when it is not an address.
std::string address_key(std::string_view address);

// One open connection's place; freed when destroyed, exactly once, whatever closed it.
class ConnectionSlot {
 public:
  ConnectionSlot() = default;
  ConnectionSlot(ConnectionSlot&& other) noexcept = default;
  ConnectionSlot& operator=(ConnectionSlot&& other) noexcept;
  ConnectionSlot(const ConnectionSlot&) = delete;
  ConnectionSlot& operator=(const ConnectionSlot&) = delete;
  ~ConnectionSlot();

  // The address key it is counted under; empty while the client is not known yet.
  [[nodiscard]] const std::string& address() const { return address_; }

 private:
  friend class ConnectionSlots;
  ConnectionSlot(std::shared_ptr<ConnectionSlots> owner, std::string address)
      : owner_(std::move(owner)), address_(std::move(address)) {}

  std::shared_ptr<ConnectionSlots> owner_;
  std::string address_;
};

class ConnectionSlots : public std::enable_shared_from_this<ConnectionSlots> {
 public:
  // Connections an address may hold and still use the reserve.
  static constexpr std::size_t kLightAddress = 8;

  ConnectionSlots(std::size_t max, std::size_t max_per_address);

  enum class Refusal {
    kNone,
    kServerFull,   // `max` connections are open
    kAddressFull,  // the address holds its limit, or holds many and only the reserve is left
  };
  struct Verdict {
    Refusal refusal = Refusal::kNone;
    // The first refusal of this address since it last held no connection (to log it once).
    bool first_for_address = false;
  };
  struct Taken {
    std::optional<ConnectionSlot> slot;  // nothing when refused
    Verdict verdict;
  };

  // A slot for a connection from `address` (an address_key). An empty address counts in the
  // total only: a trusted proxy's connection, counted under its client by attribute() once its
  // request names it.
  Taken take(const std::string& address);
  // Counts `slot` under `address` instead; refused, the slot unchanged, when that address may not
  // hold one more connection.
  Verdict attribute(ConnectionSlot& slot, const std::string& address);

  [[nodiscard]] std::size_t open() const;
  [[nodiscard]] std::size_t max() const { return max_; }
  [[nodiscard]] std::size_t max_per_address() const { return max_per_address_; }
  // Slots that only addresses holding fewer than kLightAddress connections may take.
  [[nodiscard]] std::size_t reserve() const { return max_ / 10; }

 private:
  friend class ConnectionSlot;
  struct Count {
    std::size_t open = 0;
    bool refused = false;  // refused since it last held none
  };
  // Whether `address`, holding `count`, may hold one more while `others` connections are open.
  [[nodiscard]] bool admits(const Count& count, std::size_t others) const;
  // Counts one more connection for `address`, or refuses it. Under mutex_.
  Verdict add_to(const std::string& address, std::size_t others);
  void give_back(const std::string& address);
  void remove_from(const std::string& address);  // under mutex_

  const std::size_t max_;
  const std::size_t max_per_address_;
  mutable std::mutex mutex_;
  std::size_t open_ = 0;
  std::unordered_map<std::string, Count> by_address_;  // no entry for an address holding none
};

}  // namespace quorvel::net
