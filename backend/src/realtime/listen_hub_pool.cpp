/*
 * Runs several hubs side by side: a target goes to the hub picked by hashing its key, while
 * commits and session-wide calls go to all of them.
 */
#include "realtime/listen_hub_pool.h"

#include <algorithm>
#include <functional>
#include <thread>

namespace quorvel::realtime {

ListenHubPool::ListenHubPool(store::Store& store, const rules::AccessRules& rules,
                             std::size_t hubs) {
  // At least one hub, or the modulo in listen() would divide by zero.
  hubs = std::max<std::size_t>(hubs, 1);
  hubs_.reserve(hubs);
  for (std::size_t i = 0; i < hubs; ++i) hubs_.push_back(std::make_unique<ListenHub>(store, rules));
}

void ListenHubPool::attach() {
  for (auto& hub : hubs_) hub->attach();
}

void ListenHubPool::listen(SessionId session, std::weak_ptr<Sink> sink, std::int64_t target_id,
                           TargetSpec spec) {
  const std::size_t hub = std::hash<std::string>{}(target_key(spec)) % hubs_.size();
  hubs_[hub]->listen(session, std::move(sink), target_id, std::move(spec));
}

void ListenHubPool::unlisten(SessionId session, std::int64_t target_id) {
  // The pool keeps no record of which hub holds a target id, so it asks each.
  for (auto& hub : hubs_) hub->unlisten(session, target_id);
}

void ListenHubPool::set_caller(SessionId session, const std::optional<auth::Caller>& caller) {
  for (auto& hub : hubs_) hub->set_caller(session, caller);
}

void ListenHubPool::recheck_organisation(const std::string& org_id) {
  for (auto& hub : hubs_) hub->recheck_organisation(org_id);
}

void ListenHubPool::drop_session(SessionId session) {
  for (auto& hub : hubs_) hub->drop_session(session);
}

void ListenHubPool::flush() {
  for (auto& hub : hubs_) hub->flush();
}

std::size_t default_hub_count() {
  // 16 hardware threads give 4, 6 give 3, and an unknown count, reported as 0, gives 2.
  return std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 2, 4);
}

}  // namespace quorvel::realtime
