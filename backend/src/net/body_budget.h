// Bytes of request bodies the server holds at once, all connections together. A request reserves
// its announced length once its head is read, before a byte of its body is, and gives it back
// when its answer is written; a request that finds the budget spent is refused (503) instead of
// being buffered. Requests without a valid token draw on a smaller share of their own, so that
// anonymous traffic cannot take the room signed-in members need.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

namespace quorvel::net {

struct BodyBudgetLimits {
  std::size_t total_bytes = std::size_t{256} << 20;
  std::size_t anonymous_bytes = std::size_t{32} << 20;
  // Bodies up to this size need no reservation: a connection holds that much anyway, and the
  // number of connections is capped.
  std::size_t small_body_bytes = std::size_t{16} << 10;
};

class BodyBudget {
 public:
  explicit BodyBudget(BodyBudgetLimits limits = {});

  // Gives its bytes back when destroyed.
  class Reservation {
   public:
    Reservation() = default;
    Reservation(Reservation&& other) noexcept;
    Reservation& operator=(Reservation&& other) noexcept;
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;
    ~Reservation();

   private:
    friend class BodyBudget;
    void release();
    std::shared_ptr<BodyBudget> budget_;  // kept alive by the requests still holding bytes
    std::size_t bytes_ = 0;
    bool anonymous_ = false;
  };

  // Room for a body of `bytes`, or nothing when the budget (or the anonymous share) is spent.
  static bool reserve(const std::shared_ptr<BodyBudget>& budget, std::size_t bytes, bool anonymous,
                      Reservation& out);

  [[nodiscard]] const BodyBudgetLimits& limits() const { return limits_; }

 private:
  static bool take(std::atomic<std::size_t>& used, std::size_t bytes, std::size_t limit);

  BodyBudgetLimits limits_;
  std::atomic<std::size_t> total_used_{0};
  std::atomic<std::size_t> anonymous_used_{0};
};

}  // namespace quorvel::net
