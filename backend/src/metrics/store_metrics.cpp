/*
 * Times commits by wrapping their callback, and copies the number of pending trigger events into a
 * gauge.
 */
#include "metrics/store_metrics.h"

#include "metrics/server_metrics.h"

#include <chrono>

namespace quorvel::metrics {

void MeteredStore::commit(store::CommitRequest request, CommitCallback done) {
  const auto queued = std::chrono::steady_clock::now();
  inner_->commit(
      std::move(request), [queued, done = std::move(done)](Result<store::CommitResult> result) {
        const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - queued;
        // Has to come before the callback, which takes the result by move.
        server_metrics().record_commit(result.ok(), waited.count());
        done(std::move(result));
      });
}

void measure_trigger_outbox(store::Store& store) {
  auto pending = store.pending_events(kOutboxCountLimit);
  // When the read fails the gauge keeps its last value.
  if (!pending.ok()) return;
  server_metrics().trigger_outbox_pending().set(static_cast<std::int64_t>(pending->size()));
}

}  // namespace quorvel::metrics
