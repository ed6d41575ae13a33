// The server's own metrics, exposed at /metrics: HTTP requests, live-query connections and
// targets, store commits and the trigger outbox, scheduled jobs. One set per process, as
// Prometheus scrapes a process.
//
// Labels take values from fixed lists only (route families, status classes, outcomes): no user
// id, document path or address ever becomes a label.
#pragma once

#include "metrics/registry.h"

#include <array>
#include <string_view>

namespace quorvel::metrics {

enum class JobOutcome { kSucceeded, kRetried, kFailed };

class ServerMetrics {
 public:
  ServerMetrics();
  ServerMetrics(const ServerMetrics&) = delete;
  ServerMetrics& operator=(const ServerMetrics&) = delete;

  // An answered HTTP request: its target (the route family is derived from it), status and the
  // time from its head being read to its answer being ready to write.
  void record_request(std::string_view target, unsigned status, double seconds) noexcept;
  // A store commit: whether it was applied, and the time from being queued to being durable or
  // refused.
  void record_commit(bool applied, double seconds) noexcept;
  // A scheduled task's run: done, failed and to be retried, or failed for good.
  void record_job_run(JobOutcome outcome) noexcept;

  // Open live-query WebSocket connections.
  Gauge& websocket_connections() { return websocket_connections_; }
  // Distinct documents and queries kept up to date (identical targets count once).
  Gauge& listen_targets() { return listen_targets_; }
  // Targets opened by the connections (each connection's each target).
  Gauge& listen_subscriptions() { return listen_subscriptions_; }
  // Trigger events recorded by commits and not yet handled (set when metrics are read).
  Gauge& trigger_outbox_pending() { return trigger_outbox_pending_; }

  [[nodiscard]] std::string render() const { return registry_.render(); }

 private:
  static constexpr std::size_t kRouteFamilies = 15;
  static constexpr std::size_t kStatusClasses = 5;  // 1xx to 5xx
  static constexpr std::size_t kJobOutcomes = 3;

  // First: the members below refer to it.
  Registry registry_;
  Gauge& websocket_connections_;
  Gauge& listen_targets_;
  Gauge& listen_subscriptions_;
  Gauge& trigger_outbox_pending_;
  Counter& commits_applied_;
  Counter& commits_refused_;
  Histogram& commit_seconds_;
  std::array<std::array<Counter*, kStatusClasses>, kRouteFamilies> requests_{};
  std::array<Histogram*, kRouteFamilies> request_seconds_{};
  std::array<Counter*, kJobOutcomes> job_runs_{};
};

// The process's metrics.
ServerMetrics& server_metrics();

}  // namespace quorvel::metrics
