// The document store's metrics: a store that times its commits, and the trigger outbox's depth.
#pragma once

#include "store/store.h"

#include <memory>

namespace quorvel::metrics {

// Passes everything to `inner`, counting each commit and timing it from being queued to its
// answer (durable or refused), whoever commits: requests, callables, triggers or jobs.
class MeteredStore final : public store::Store {
 public:
  explicit MeteredStore(std::unique_ptr<store::Store> inner) : inner_(std::move(inner)) {}

  Result<store::Document> get(std::string_view path) override { return inner_->get(path); }
  Result<std::vector<store::Document>> query(
      const store::Query& query,
      const std::function<bool(const store::Document&)>& visible) override {
    return inner_->query(query, visible);
  }
  void commit(store::CommitRequest request, CommitCallback done) override;
  void add_observer(Observer observer) override { inner_->add_observer(std::move(observer)); }
  void set_trigger_matcher(store::TriggerMatcher matcher) override {
    inner_->set_trigger_matcher(std::move(matcher));
  }
  Result<std::vector<store::OutboxEvent>> pending_events(std::size_t max) override {
    return inner_->pending_events(max);
  }
  Status finish_event(std::int64_t id, bool succeeded) override {
    return inner_->finish_event(id, succeeded);
  }
  Result<store::UndecodableScan> find_undecodable() override { return inner_->find_undecodable(); }
  void close() override { inner_->close(); }

 private:
  std::unique_ptr<store::Store> inner_;
};

// Pending trigger events are counted up to this many: past it, the outbox is known to be far
// behind, and counting further would read more events for nothing.
inline constexpr std::size_t kOutboxCountLimit = 1000;

// Sets the trigger outbox gauge from the store's pending events.
void measure_trigger_outbox(store::Store& store);

}  // namespace quorvel::metrics
