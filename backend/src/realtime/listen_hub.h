// Live queries: keeps listen targets (documents and queries) up to date with committed changes.
//
// One hub thread evaluates its targets in commit order (ListenHubPool spreads the targets over
// several hubs). Identical targets are evaluated once and
// fanned out: a snapshot body is serialised once and shared by every subscriber that sees the same
// documents. A query's cached result is brought up to date from the committed changes; the query
// runs again only when a change empties a place in a full `limit` window, and every target is
// evaluated again after commits of another process. Access rules apply per subscriber.
#pragma once

#include "auth/caller.h"
#include "realtime/query_index.h"
#include "rules/rules.h"
#include "store/store.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <variant>

namespace quorvel::realtime {

// One message for a client: `head` (per subscriber) followed by `body` (possibly shared).
struct Outgoing {
  std::string head;
  std::shared_ptr<const std::string> body;
  std::int64_t target_id = 0;
  bool closes_target = false;  // an error: the target is gone
  [[nodiscard]] std::size_t size() const { return head.size() + (body ? body->size() : 0); }
};

// Where a connection receives its messages. Called on the hub thread; must not block.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void deliver(Outgoing message) = 0;
};

struct TargetSpec {
  std::variant<store::ResourcePath, store::Query> what;  // a document path or a query
};

// Equal for targets that always have the same result: they are evaluated once.
std::string target_key(const TargetSpec& spec);

class ListenHub {
 public:
  ListenHub(store::Store& store, const rules::AccessRules& rules);
  ~ListenHub();
  ListenHub(const ListenHub&) = delete;
  ListenHub& operator=(const ListenHub&) = delete;

  // Feeds the hub with the store's commits (call once, before serving).
  void attach();

  using SessionId = std::uint64_t;
  void listen(SessionId session, std::weak_ptr<Sink> sink, std::int64_t target_id, TargetSpec spec);
  void unlisten(SessionId session, std::int64_t target_id);
  // The connection's caller changed: every open target is evaluated again.
  void set_caller(SessionId session, std::optional<auth::Caller> caller);
  // The organisation was suspended or restored: every open target of its members is evaluated
  // again, and those they may no longer read end with an error.
  void recheck_organisation(std::string org_id);
  // The connection is gone, or must start over (all its targets are dropped).
  void drop_session(SessionId session);

  // Blocks until every queued task so far has been handled (tests and benchmarks).
  void flush();

 private:
  struct Subscription {
    SessionId session;
    std::int64_t target_id;
    std::weak_ptr<Sink> sink;
  };
  struct Target {
    TargetSpec spec;
    std::string key;
    std::vector<Subscription> subscribers;
    // The last evaluation: a document, or a query's full result (before per-caller filtering).
    std::vector<store::Document> documents;
    std::string fingerprint;  // paths and versions of `documents`, to skip unchanged snapshots
    // Every commit up to this sequence is reflected in `documents`. An evaluation can run after
    // commits whose notices are still queued behind it; replaying those would send an older
    // snapshot after a newer one.
    std::int64_t reflects_through = 0;
    std::shared_ptr<const std::string> body;  // serialised once per evaluation, shared
  };
  struct Session {
    std::optional<auth::Caller> caller;
    std::string caller_key;  // equal for sessions signed in with the same identity and claims
    std::map<std::int64_t, std::string> targets;  // target id → target key
  };
  using Task = std::function<void()>;

  void post(Task task);
  void run();
  void on_commit(const std::shared_ptr<const store::CommittedChanges>& changes);
  void subscribe(SessionId session, std::weak_ptr<Sink> sink, std::int64_t target_id,
                 TargetSpec spec);
  void remove(SessionId session, std::int64_t target_id);
  // Sends every open target of the session what its caller now sees.
  void reevaluate(SessionId session);
  Status evaluate(Target& target);
  // What one caller receives for a target: its snapshot body, or the refusal that ends it.
  struct View {
    Status refusal = Status::Ok();
    std::shared_ptr<const std::string> body;
  };
  View view_for(Target& target, const std::optional<auth::Caller>& caller);
  void send_to(Target& target, const Subscription& subscription);
  void send_view(const Subscription& subscription, const View& view);
  void send_error(const Subscription& subscription, const Status& status);
  enum class Effect { kNone, kUpdated, kNeedsQuery };
  // Applies a committed change to a query target's cached result.
  static Effect apply_change(Target& target, const store::Change& change);
  // Evaluates every target again and sends the snapshots that changed.
  void refresh_all();
  // Sends the target's current snapshot to each of its subscribers.
  void fan_out(Target& target);
  // Ends every subscription of a target that could not be evaluated.
  void fail_target(Target& target, const Status& status);

  store::Store& store_;
  const rules::AccessRules& rules_;

  // Owned by the hub thread.
  std::unordered_map<std::string, std::unique_ptr<Target>> targets_;
  QueryIndex<Target> queries_;
  std::unordered_map<std::string, Target*> by_document_;
  std::unordered_map<SessionId, Session> sessions_;

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Task> tasks_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quorvel::realtime
