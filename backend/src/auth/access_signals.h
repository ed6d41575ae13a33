// Tells the live connections of an account that its access changed (password, claims, disabled
// state, deletion), so that each checks its token again at once rather than at its expiry.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace quorvel::auth {

class AccessSignals {
 public:
  // Called on the notifying thread: must not block (live connections post to their own thread).
  using Listener = std::function<void()>;

  // Unsubscribes when destroyed; may outlive the AccessSignals.
  class Subscription {
   public:
    Subscription() = default;
    ~Subscription() { reset(); }
    Subscription(Subscription&& other) noexcept { *this = std::move(other); }
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    void reset();

   private:
    friend class AccessSignals;
    struct State;
    std::weak_ptr<State> state_;
    std::string uid_;
    std::uint64_t id_ = 0;
  };

  AccessSignals();
  [[nodiscard]] Subscription subscribe(const std::string& uid, Listener listener) const;
  // Tells every listener of `uid`.
  void notify(std::string_view uid) const;

 private:
  std::shared_ptr<Subscription::State> state_;
};

}  // namespace quorvel::auth
