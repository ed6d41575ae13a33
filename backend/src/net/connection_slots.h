// The connections the server holds open at once, HTTP and WebSocket together. Each accepted
// connection takes a slot and gives it back when it closes, on whichever thread serves it; beyond
// the maximum, new connections are refused at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>

namespace quorvel::net {

class ConnectionSlots;

// One open connection's place; freed when destroyed.
class ConnectionSlot {
 public:
  ConnectionSlot() = default;
  explicit ConnectionSlot(std::shared_ptr<ConnectionSlots> owner) : owner_(std::move(owner)) {}
  ConnectionSlot(ConnectionSlot&&) noexcept = default;
  ConnectionSlot& operator=(ConnectionSlot&& other) noexcept;
  ConnectionSlot(const ConnectionSlot&) = delete;
  ConnectionSlot& operator=(const ConnectionSlot&) = delete;
  ~ConnectionSlot();

 private:
  std::shared_ptr<ConnectionSlots> owner_;
};

class ConnectionSlots : public std::enable_shared_from_this<ConnectionSlots> {
 public:
  explicit ConnectionSlots(std::size_t max) : max_(max) {}

  // A slot, or nothing when `max` connections are open.
  std::optional<ConnectionSlot> take();
  [[nodiscard]] std::size_t open() const { return open_.load(); }
  [[nodiscard]] std::size_t max() const { return max_; }

 private:
  friend class ConnectionSlot;
  void give_back() { --open_; }

  const std::size_t max_;
  std::atomic<std::size_t> open_{0};
};

}  // namespace quorvel::net
