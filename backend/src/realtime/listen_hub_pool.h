// Live queries over several hub threads. Each target belongs to one hub, chosen from its key, so
// identical targets still share one evaluation; every hub sees every commit, in commit order, and
// brings its own targets up to date. A connection's messages reach each hub in the order it sent
// them: a target's snapshots keep their order, and targets on different hubs are evaluated side
// by side instead of one after the other.
#pragma once

#include "realtime/listen_hub.h"

#include <memory>
#include <vector>

namespace quorvel::realtime {

class ListenHubPool {
 public:
  ListenHubPool(store::Store& store, const rules::AccessRules& rules, std::size_t hubs);

  // Feeds every hub with the store's commits (call once, before serving).
  void attach();

  using SessionId = ListenHub::SessionId;
  void listen(SessionId session, std::weak_ptr<Sink> sink, std::int64_t target_id, TargetSpec spec);
  // The hubs that do not hold the target ignore these.
  void unlisten(SessionId session, std::int64_t target_id);
  void set_caller(SessionId session, const std::optional<auth::Caller>& caller);
  void recheck_organisation(const std::string& org_id);
  void drop_session(SessionId session);

  // Blocks until every hub has handled what was queued so far (tests and benchmarks).
  void flush();
  [[nodiscard]] std::size_t size() const { return hubs_.size(); }

 private:
  std::vector<std::unique_ptr<ListenHub>> hubs_;
};

// Half the cores, between 2 and 4.
std::size_t default_hub_count();

}  // namespace quorvel::realtime
