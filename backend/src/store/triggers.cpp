#include "store/triggers.h"

#include "store/map_fields.h"
#include "store/path.h"
#include "store/value_codec.h"

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include <chrono>

namespace quorvel::store {

namespace {

bool any_field_changed(const Change& change, const std::vector<std::string>& fields) {
  for (const auto& name : fields) {
    const Value* before = field_of(change.before.data.get(), name);
    const Value* after = field_of(change.after.data.get(), name);
    if (before == nullptr || after == nullptr) {
      if (before != after) return true;
    } else if (!equals(*before, *after)) {
      return true;
    }
  }
  return false;
}

}  // namespace

Result<std::optional<Map>> event_data(std::string_view wire) {
  if (wire.empty()) return std::optional<Map>();
  ASSIGN_OR_RETURN(const auto json, parse_json(wire));
  ASSIGN_OR_RETURN(auto data, decode_map(json));
  return std::optional<Map>(std::move(data));
}

void TriggerRegistry::on(std::string name, std::string_view pattern, unsigned kinds,
                         TriggerHandler handler, std::vector<std::string> watched_fields) {
  entries_.push_back({std::move(name), PathPattern(pattern), kinds, std::move(handler),
                      std::move(watched_fields)});
}

TriggerMatcher TriggerRegistry::matcher() const {
  return [this](const Change& change) {
    std::vector<std::string> names;
    const unsigned kind = !change.before.exists ? kOnCreate
                          : change.after.exists ? kOnUpdate
                                                : kOnDelete;
    if (!change.before.exists && !change.after.exists) return names;
    const auto path = split_segments(change.after.path);
    for (const auto& entry : entries_) {
      if ((entry.kinds & kind) == 0 || !entry.pattern.match(path)) continue;
      if (kind == kOnUpdate && !entry.watched_fields.empty() &&
          !any_field_changed(change, entry.watched_fields)) {
        continue;
      }
      names.push_back(entry.name);
    }
    return names;
  };
}

Status TriggerRegistry::dispatch(OutboxEvent event) const {
  for (const auto& entry : entries_) {
    if (entry.name != event.handler) continue;
    event.params = entry.pattern.match(split_segments(event.path)).value_or(PathParams{});
    return entry.handler(event);
  }
  return {Code::kInternal, "no handler " + event.handler};
}

TriggerWorker::TriggerWorker(Store& store, const TriggerRegistry& registry)
    : store_(store), registry_(registry) {}

TriggerWorker::~TriggerWorker() { stop(); }

void TriggerWorker::start() {
  store_.set_trigger_matcher(registry_.matcher());
  // Another process's commits may have recorded events too; what they changed is unknown.
  store_.add_observer([this](const std::shared_ptr<const CommittedChanges>& changes) {
    if (changes->external || changes->records_trigger_events) wake();
  });
  thread_ = std::thread([this] { run(); });
}

void TriggerWorker::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    ready_.notify_one();
  }
  if (thread_.joinable()) thread_.join();
}

void TriggerWorker::wake() {
  std::lock_guard lock(mutex_);
  pending_ = true;
  ready_.notify_one();
}

void TriggerWorker::run() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      // Also wake up now and then, to retry failed events.
      ready_.wait_for(lock, std::chrono::seconds(2), [this] { return stopping_ || pending_; });
      if (stopping_) return;
      pending_ = false;
    }
    auto events = store_.pending_events(64);
    if (!events.ok()) continue;
    for (const auto& event : *events) {
      const Status status = registry_.dispatch(event);
      if (!status.ok())
        spdlog::warn("trigger {} failed for {}: {}", event.handler, event.path, status.message());
      (void)store_.finish_event(event.id, status.ok());
      if (status.ok()) {
        std::lock_guard lock(mutex_);
        pending_ = true;  // there may be more
      }
    }
  }
}

}  // namespace quorvel::store
