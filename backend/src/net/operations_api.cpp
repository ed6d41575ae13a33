/*
 * Answers /readyz and /metrics from a single worker thread, so that slow dependency checks do not
 * block the coroutine's I/O thread. The installed route declines other paths, then waits for the
 * worker's answer. Readiness comes from the shutdown flag and the configured checks, and its last
 * outcome is remembered so that only changes are logged. Metrics are rendered after the caller has
 * shown the token or proved local.
 */
#include "net/operations_api.h"

#include "common/base64url.h"
#include "metrics/server_metrics.h"

#include <spdlog/spdlog.h>
#include <boost/asio/ip/address.hpp>

namespace quorvel::net {

namespace {

// Few callers (a probe, a scraper) and cheap work: one thread, a short queue.
constexpr std::size_t kOperationsWaiting = 16;

http::Response uncached_answer(const http::Request& request, http::status status, std::string body,
                               std::string_view content_type) {
  auto response = http::make_response(request, status, std::move(body), content_type);
  response.set(http::field::cache_control, "no-store");
  return response;
}

}  // namespace

bool is_local_caller(const http::Request& request, const TrustedProxies& proxies) {
  // A proxy on this machine also connects from a loopback address, so one forwarding header is
  // enough to rule the request out before its address is looked at.
  for (const auto* header : {"X-Forwarded-For", "Forwarded", "X-Real-IP"}) {
    if (request.find(header) != request.end()) return false;
  }
  boost::system::error_code error;
  auto address = boost::asio::ip::make_address(request[http::kPeerAddressHeader], error);
  // A missing or malformed peer address counts as not local.
  if (error) return false;
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    address = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6());
  }
  return address.is_loopback() && !proxies.contains(address);
}

OperationsApi::OperationsApi(OperationsSettings settings) : settings_(std::move(settings)) {}

void OperationsApi::install(HttpServer& server) {
  // The pool exists only from here on, and the route captures `this`: the object must outlive the
  // route's use by the server.
  workers_ = std::make_unique<WorkerPool>(1, kOperationsWaiting);
  server.add_async_route([this](const http::Request& request)
                             -> boost::asio::awaitable<std::optional<http::Response>> {
    const auto path = http::target_path(request);
    if (path != "/readyz" && path != "/metrics") co_return std::nullopt;
    const bool ready_probe = path == "/readyz";
    // `request` outlives the job: this coroutine waits for it.
    co_return co_await workers_->run<std::optional<http::Response>>([this, &request, ready_probe] {
      return ready_probe ? readiness_answer(request) : metrics_answer(request);
    });
  });
}

http::Response OperationsApi::readiness_answer(const http::Request& request) {
  std::string reason;
  Status failure = Status::Ok();
  // During shutdown the checks are skipped and `failure` stays Ok, so the log line carries the
  // reason alone.
  if (stopping_) {
    reason = "shutting-down";
  } else {
    // The first failure ends the loop: if the first two checks would both fail, only the first
    // one's reason is reported.
    for (const auto& dependency : settings_.readiness) {
      failure = dependency.check();
      if (!failure.ok()) {
        reason = dependency.reason;
        break;
      }
    }
  }
  note_readiness(reason, failure);
  if (reason.empty()) {
    return uncached_answer(request, http::status::ok, R"({"status":"ready"})", "application/json");
  }
  return uncached_answer(request, http::status::service_unavailable,
                         R"({"status":"not-ready","reason":")" + reason + R"("})",
                         "application/json");
}

void OperationsApi::note_readiness(const std::string& reason, const Status& failure) {
  // Comparing and replacing the reason under one lock logs each change once. A move from one
  // failing dependency to another is a change too.
  const std::lock_guard lock(readiness_mutex_);
  if (reason == last_reason_) return;
  if (reason.empty()) {
    spdlog::info("ready again");
  } else {
    spdlog::warn("not ready: {}{}", reason, failure.ok() ? "" : " (" + failure.message() + ")");
  }
  last_reason_ = reason;
}

http::Response OperationsApi::metrics_answer(const http::Request& request) const {
  const auto token = http::bearer_token(request);
  // An empty setting turns token access off before any comparison, so an empty bearer value cannot
  // match it.
  const bool token_accepted = !settings_.metrics_token.empty() && token &&
                              constant_time_equal(*token, settings_.metrics_token);
  if (!token_accepted && !is_local_caller(request, settings_.trusted_proxies)) {
    // With no token configured, no credential could help, so the refusal is a plain denial;
    // otherwise the answer names the scheme to use.
    if (settings_.metrics_token.empty()) {
      return http::error_answer(request,
                                {Code::kPermissionDenied,
                                 "Métriques accessibles seulement depuis la machine du serveur."});
    }
    auto refusal =
        http::error_answer(request, {Code::kUnauthenticated, "Jeton de supervision attendu."});
    refusal.set(http::field::www_authenticate, "Bearer");
    return refusal;
  }
  // Refreshed only after the access check, so refused requests do not pay for it.
  if (settings_.refresh_metrics) settings_.refresh_metrics();
  return uncached_answer(request, http::status::ok, metrics::server_metrics().render(),
                         "text/plain; version=0.0.4; charset=utf-8");
}

}  // namespace quorvel::net
