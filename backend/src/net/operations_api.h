// The operators' endpoints. /readyz tells load balancers and orchestrators whether this instance
// can do its work now (/healthz only tells that the process is alive). /metrics gives the
// server's metrics in Prometheus text format to callers on the server's own machine, and to
// holders of the metrics token.
#pragma once

#include "common/http_answers.h"
#include "common/status.h"
#include "net/client_address.h"
#include "net/http_server.h"
#include "net/worker_pool.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorvel::net {

// A dependency the server cannot work without, and a cheap way to ask it.
struct ReadinessCheck {
  std::string reason;  // what /readyz names when it fails: "store", "platform-database"
  std::function<Status()> check;
};

struct OperationsSettings {
  std::vector<ReadinessCheck> readiness;
  // Run before the metrics are rendered, to set the gauges read from elsewhere.
  std::function<void()> refresh_metrics;
  // Opens /metrics to any caller that sends it as a bearer token (QUORVEL_METRICS_TOKEN); empty:
  // local callers only.
  std::string metrics_token;
  // The server's trusted proxies: what they relay never counts as local.
  TrustedProxies trusted_proxies;
};

class OperationsApi {
 public:
  explicit OperationsApi(OperationsSettings settings);

  // Adds /readyz and /metrics; their work runs on a thread of their own.
  void install(HttpServer& server);
  // From now on /readyz answers not ready: the server is stopping.
  void begin_shutdown() { stopping_ = true; }

 private:
  http::Response readiness_answer(const http::Request& request);
  http::Response metrics_answer(const http::Request& request) const;
  // Logs when the readiness changes, not at every probe.
  void note_readiness(const std::string& reason, const Status& failure);

  OperationsSettings settings_;
  std::atomic<bool> stopping_{false};
  std::mutex readiness_mutex_;
  std::string last_reason_;  // empty while ready
  std::unique_ptr<WorkerPool> workers_;
};

// Whether a request comes from the server's own machine and not through a proxy: its client is a
// loopback address that is no trusted proxy, and it carries no forwarding header (a proxy on the
// same machine that is not named as trusted still adds one, or should not relay /metrics).
bool is_local_caller(const http::Request& request, const TrustedProxies& proxies);

}  // namespace quorvel::net
