/*
 * Keeps the listeners of each uid in a State that AccessSignals owns and each Subscription refers
 * to weakly. subscribe() adds an entry, reset() or destruction removes it, and notify() calls the
 * entries of one uid. One mutex guards the map and the id counter.
 */
#include "auth/access_signals.h"

#include <vector>

namespace quorvel::auth {

struct AccessSignals::Subscription::State {
  std::mutex mutex;
  std::uint64_t next_id = 1;
  std::map<std::string, std::map<std::uint64_t, Listener>, std::less<>> listeners;
};

AccessSignals::Subscription& AccessSignals::Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    reset();
    state_ = std::move(other.state_);
    uid_ = std::move(other.uid_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void AccessSignals::Subscription::reset() {
  // Null for an empty Subscription or once the AccessSignals is gone; there is then nothing to
  // remove.
  if (auto state = state_.lock()) {
    std::lock_guard lock(state->mutex);
    if (auto it = state->listeners.find(uid_); it != state->listeners.end()) {
      it->second.erase(id_);
      if (it->second.empty()) state->listeners.erase(it);
    }
  }
  state_.reset();
  id_ = 0;
}

AccessSignals::AccessSignals() : state_(std::make_shared<Subscription::State>()) {}

AccessSignals::Subscription AccessSignals::subscribe(const std::string& uid,
                                                     Listener listener) const {
  Subscription subscription;
  std::lock_guard lock(state_->mutex);
  subscription.state_ = state_;
  subscription.uid_ = uid;
  subscription.id_ = state_->next_id++;
  state_->listeners[uid].emplace(subscription.id_, std::move(listener));
  return subscription;
}

void AccessSignals::notify(std::string_view uid) const {
  std::vector<Listener> listeners;
  {
    std::lock_guard lock(state_->mutex);
    const auto it = state_->listeners.find(uid);
    if (it == state_->listeners.end()) return;
    for (const auto& [id, listener] : it->second) listeners.push_back(listener);
  }
  // Called on copies, outside the lock, so a listener may subscribe or reset without deadlocking.
  // One removed after the copy can still be called once.
  for (const auto& listener : listeners) listener();
}

}  // namespace quorvel::auth
