// Triggers: handlers that run after commits touching a path pattern, at least once.
//
// A commit records its trigger events in the store's outbox inside the same database
// transaction; the worker runs them after the commit and removes each once its handler succeeded.
// A handler may run more than once for one event (after a crash, or a failure): it uses the event
// id to stay idempotent.
#pragma once

#include "store/store.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quorvel::store {

enum TriggerKind : unsigned { kOnCreate = 1, kOnUpdate = 2, kOnDelete = 4, kOnWrite = 7 };

using TriggerHandler = std::function<Status(const OutboxEvent& event)>;

// The data an event carries for one side (`event.before` or `event.after`), decoded; nothing
// when the document was absent on that side.
Result<std::optional<Map>> event_data(std::string_view wire);

class TriggerRegistry {
 public:
  // `pattern` is a document pattern with {parameters}: "orgs/{orgId}/checkins/{checkinId}".
  // With `watched_fields`, an update triggers the handler only when one of these top-level fields
  // changed (creations and deletions always do): a document written often for other reasons then
  // adds no events.
  void on(std::string name, std::string_view pattern, unsigned kinds, TriggerHandler handler,
          std::vector<std::string> watched_fields = {});

  // The matcher to install in the store.
  [[nodiscard]] TriggerMatcher matcher() const;
  // Runs the event's handler, with the parameters its pattern captured in `event.params`.
  [[nodiscard]] Status dispatch(OutboxEvent event) const;

 private:
  struct Entry {
    std::string name;
    PathPattern pattern;
    unsigned kinds;
    TriggerHandler handler;
    std::vector<std::string> watched_fields;
  };
  std::vector<Entry> entries_;
};

class TriggerWorker {
 public:
  TriggerWorker(Store& store, const TriggerRegistry& registry);
  ~TriggerWorker();
  TriggerWorker(const TriggerWorker&) = delete;
  TriggerWorker& operator=(const TriggerWorker&) = delete;

  void start();
  void stop();

 private:
  void run();
  void wake();

  Store& store_;
  const TriggerRegistry& registry_;
  std::mutex mutex_;
  std::condition_variable ready_;
  bool pending_ = true;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quorvel::store
