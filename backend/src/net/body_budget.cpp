/*
 * Keeps two atomic totals of reserved bytes, one for everybody and one for anonymous requests, and
 * ties each successful reservation to an object that subtracts it again.
 */
#include "net/body_budget.h"

#include <utility>

namespace quorvel::net {

BodyBudget::BodyBudget(BodyBudgetLimits limits) : limits_(limits) {}

bool BodyBudget::take(std::atomic<std::size_t>& used, std::size_t bytes, std::size_t limit) {
  std::size_t now = used.load();
  do {
    // Subtracting from the limit avoids overflow in now + bytes: with a limit of 100 and 70 used,
    // 30 fits and 31 does not. A failed exchange reloads `now`, so the test runs again.
    if (bytes > limit || now > limit - bytes) return false;
  } while (!used.compare_exchange_weak(now, now + bytes));
  return true;
}

bool BodyBudget::reserve(const std::shared_ptr<BodyBudget>& budget, std::size_t bytes,
                         bool anonymous, Reservation& out) {
  // Whatever `out` held goes back first, so a refusal leaves it empty.
  out.release();
  if (bytes <= budget->limits_.small_body_bytes) return true;
  if (anonymous && !take(budget->anonymous_used_, bytes, budget->limits_.anonymous_bytes)) {
    return false;
  }
  if (!take(budget->total_used_, bytes, budget->limits_.total_bytes)) {
    // Undoes the share already taken above.
    if (anonymous) budget->anonymous_used_ -= bytes;
    return false;
  }
  out.budget_ = budget;
  out.bytes_ = bytes;
  out.anonymous_ = anonymous;
  return true;
}

void BodyBudget::Reservation::release() {
  // Null for an empty, moved-from or already released reservation.
  if (!budget_) return;
  budget_->total_used_ -= bytes_;
  if (anonymous_) budget_->anonymous_used_ -= bytes_;
  budget_.reset();
  bytes_ = 0;
}

BodyBudget::Reservation::Reservation(Reservation&& other) noexcept
    : budget_(std::move(other.budget_)), bytes_(other.bytes_), anonymous_(other.anonymous_) {
  other.bytes_ = 0;
}

BodyBudget::Reservation& BodyBudget::Reservation::operator=(Reservation&& other) noexcept {
  if (this != &other) {
    release();
    budget_ = std::move(other.budget_);
    bytes_ = other.bytes_;
    anonymous_ = other.anonymous_;
    other.bytes_ = 0;
  }
  return *this;
}

BodyBudget::Reservation::~Reservation() { release(); }

}  // namespace quorvel::net
