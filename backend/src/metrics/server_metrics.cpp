/*
 * Declares each series in the constructor and keeps references or pointers to the instruments, so
 * that recording is an index lookup and a few atomic updates. A request's target and status are
 * first reduced to two small indexes, which select its counter and its histogram. The label tables
 * below, the array sizes in the class and the JobOutcome enumerators must therefore stay in step.
 * server_metrics() holds the shared instance that callers record into and render from.
 */
#include "metrics/server_metrics.h"

#include "common/clock.h"

#include <algorithm>

namespace quorvel::metrics {

namespace {

struct RouteFamily {
  std::string_view label;
  bool prefix;  // the label followed by '/' and anything; otherwise the exact path
};

// The last one takes every other target (static files, unknown addresses).
constexpr std::array<RouteFamily, 15> kRoutes = {{
    {"/v1/get", false},
    {"/v1/query", false},
    {"/v1/commit", false},
    {"/v1/add", false},
    {"/v1/beginTransaction", false},
    {"/v1/rollback", false},
    {"/v1/listen", false},
    {"/v1/auth", true},
    {"/v1/storage", true},
    {"/functions", true},
    {"/auth", true},
    {"/healthz", false},
    {"/readyz", false},
    {"/metrics", false},
    {"other", false},
}};

// The position is the index that status_class_index returns, so "4xx" has to stay at 3.
constexpr std::array<std::string_view, 5> kStatusClassLabels = {"1xx", "2xx", "3xx", "4xx", "5xx"};
// In the order of JobOutcome, whose value record_job_run uses as the index: kRetried is 1, hence
// "retried".
constexpr std::array<std::string_view, 3> kJobOutcomeLabels = {"succeeded", "retried", "failed"};

// The query string is cut off first; without a '?', find gives npos and substr keeps the whole
// target. "/v1/get?x=1" gives 0 and "/v1/auth/token" gives 7, while a bare "/v1/auth" matches no
// entry and falls to the last one, 14.
std::size_t route_index(std::string_view target) {
  const std::string_view path = target.substr(0, target.find('?'));
  for (std::size_t i = 0; i + 1 < kRoutes.size(); ++i) {
    const auto& family = kRoutes[i];
    // The size test has to come first: it keeps the index in the slash test inside the path. The
    // slash keeps "/authors" out of the "/auth" family.
    if (family.prefix ? path.size() > family.label.size() && path.starts_with(family.label) &&
                            path[family.label.size()] == '/'
                      : path == family.label) {
      return i;
    }
  }
  return kRoutes.size() - 1;
}

std::size_t status_class_index(unsigned status) {
  // The clamp keeps the index inside the table for whatever number is passed: 404 gives 4 - 1 = 3,
  // 0 is raised to class 1 (index 0) and 700 lowered to class 5 (index 4).
  return std::clamp<unsigned>(status / 100, 1, 5) - 1;
}

}  // namespace

ServerMetrics::ServerMetrics()
    : websocket_connections_(registry_.gauge("quorvel_websocket_connections",
                                             "Open live-query WebSocket connections.")),
      listen_targets_(registry_.gauge(
          "quorvel_listen_targets",
          "Distinct documents and queries kept up to date for live queries (identical targets "
          "count once).")),
      listen_subscriptions_(registry_.gauge("quorvel_listen_subscriptions",
                                            "Live-query targets open on the connections.")),
      trigger_outbox_pending_(registry_.gauge(
          "quorvel_trigger_outbox_pending_events",
          "Trigger events recorded by commits and not yet handled (counted up to 1000).")),
      commits_applied_(registry_.counter("quorvel_store_commits_total",
                                         "Commits to the document store, by outcome.",
                                         {{"outcome", "applied"}})),
      commits_refused_(registry_.counter("quorvel_store_commits_total",
                                         "Commits to the document store, by outcome.",
                                         {{"outcome", "refused"}})),
      commit_seconds_(
          registry_.histogram("quorvel_store_commit_duration_seconds",
                              "Time from a commit being queued to being durable or refused.",
                              commit_seconds_buckets())) {
  // A row added to a table without raising its constant in the header stops the build here,
  // instead of leaving an index past the end of the arrays.
  static_assert(kRoutes.size() == kRouteFamilies);
  static_assert(kStatusClassLabels.size() == kStatusClasses);
  static_assert(kJobOutcomeLabels.size() == kJobOutcomes);
  for (std::size_t route = 0; route < kRouteFamilies; ++route) {
    const std::string label(kRoutes[route].label);
    for (std::size_t status = 0; status < kStatusClasses; ++status) {
      // All 15 x 5 = 75 combinations exist from the start, so a series shows 0 before its first
      // request and record_request needs no null check.
      requests_[route][status] = &registry_.counter(
          "quorvel_http_requests_total",
          "HTTP requests answered, by route family and status class.",
          {{"route", label}, {"status_class", std::string(kStatusClassLabels[status])}});
    }
  }
  for (std::size_t route = 0; route < kRouteFamilies; ++route) {
    // Split by route only, not by status class: each histogram already renders one series per
    // bucket.
    request_seconds_[route] = &registry_.histogram(
        "quorvel_http_request_duration_seconds",
        "Time from an HTTP request's head being read to its answer being ready, by route family.",
        request_seconds_buckets(), {{"route", std::string(kRoutes[route].label)}});
  }
  for (std::size_t outcome = 0; outcome < kJobOutcomes; ++outcome) {
    job_runs_[outcome] = &registry_.counter(
        "quorvel_scheduler_job_runs_total",
        "Scheduled task runs, by outcome (retried: failed and scheduled again; failed: for good).",
        {{"outcome", std::string(kJobOutcomeLabels[outcome])}});
  }
  // Set once and no reference kept, as the value does not change afterwards.
  registry_.gauge("process_start_time_seconds", "Start time of the process since the Unix epoch.")
      .set(epoch_seconds());
}

void ServerMetrics::record_request(std::string_view target, unsigned status,
                                   double seconds) noexcept {
  const std::size_t route = route_index(target);
  requests_[route][status_class_index(status)]->add();
  request_seconds_[route]->observe(seconds);
}

void ServerMetrics::record_commit(bool applied, double seconds) noexcept {
  (applied ? commits_applied_ : commits_refused_).add();
  // Refused commits are timed in the same histogram as applied ones, so its count covers both
  // outcomes.
  commit_seconds_.observe(seconds);
}

void ServerMetrics::record_job_run(JobOutcome outcome) noexcept {
  job_runs_[static_cast<std::size_t>(outcome)]->add();
}

ServerMetrics& server_metrics() {
  // Built by the first call; the language makes that safe when several threads arrive together.
  static ServerMetrics metrics;
  return metrics;
}

}  // namespace quorvel::metrics
