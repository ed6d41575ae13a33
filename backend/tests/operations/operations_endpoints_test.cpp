// /readyz and /metrics: readiness of the real server and the answers of each dependency's failure,
// the metrics text as a scraper reads it with its figures following real work, and who may read it.
#include "integration/documents_fixture.h"
#include "net/operations_api.h"
#include "operations/exposition.h"
#include "support/ws_client.h"

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace quorvel::testing {
namespace {

using namespace std::chrono_literals;

// Uses checks that do not stop the test, because a fatal assertion cannot return from a function
// that gives back a value. Each format problem becomes a failure of its own, so every test that
// scrapes also checks the text.
Exposition scrape(std::uint16_t port) {
  const auto answer = http_request(port, "GET", "/metrics");
  EXPECT_EQ(answer.status, 200) << answer.body;
  EXPECT_NE(answer.headers.find("Content-Type: text/plain; version=0.0.4"), std::string::npos)
      << answer.headers;
  auto exposition = parse_exposition(answer.body);
  for (const auto& problem : exposition.problems) ADD_FAILURE() << problem;
  return exposition;
}

// Scrapes until `holds` is true of the metrics; false after 10 s.
bool eventually(std::uint16_t port, const std::function<bool(const Exposition&)>& holds) {
  // The steady clock does not jump when the system time is changed.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (holds(scrape(port))) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

class OperationsEndpoints : public DocumentsFixture {};

TEST_F(OperationsEndpoints, ReadyWhileServing) {
  const auto answer = http_request(server_->port(), "GET", "/readyz");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, R"({"status":"ready"})");
}

TEST_F(OperationsEndpoints, MetricsCountRequestsAndCommits) {
  // The server has already worked during start-up, so the test looks at differences between two
  // scrapes and not at totals.
  const auto before = scrape(server_->port());
  const std::string own_checkin = "{\"writes\":[" + checkin_write("u1") + "]}";
  ASSERT_EQ(call("commit", own_checkin, token_u1_).first, 200);
  // Another member's check-in: the rules refuse it inside the commit.
  const std::string others_checkin = "{\"writes\":[" + checkin_write("u2") + "]}";
  ASSERT_EQ(call("commit", others_checkin, token_u1_).first, 403);
  ASSERT_EQ(call("get", R"({"path":"orgs/o1/users/u1"})", token_u1_).first, 200);
  const auto after = scrape(server_->port());

  struct Moved {
    std::string name;
    SampleLabels labels;
    double at_least;
    bool exactly;  // false where triggers may commit more meanwhile
  };
  // The commit duration has no status label, so it moves by 2 for the accepted and the refused
  // call together. The /metrics route moves by 1 because two scrapes lie one request apart,
  // whether a scrape counts itself before or after its text is written.
  const std::vector<Moved> expected = {
      {"quorvel_http_requests_total", {{"route", "/v1/commit"}, {"status_class", "2xx"}}, 1, true},
      {"quorvel_http_requests_total", {{"route", "/v1/commit"}, {"status_class", "4xx"}}, 1, true},
      {"quorvel_http_requests_total", {{"route", "/v1/get"}, {"status_class", "2xx"}}, 1, true},
      {"quorvel_http_requests_total", {{"route", "/metrics"}, {"status_class", "2xx"}}, 1, true},
      {"quorvel_http_request_duration_seconds_count", {{"route", "/v1/commit"}}, 2, true},
      {"quorvel_store_commits_total", {{"outcome", "applied"}}, 1, false},
      {"quorvel_store_commits_total", {{"outcome", "refused"}}, 1, false},
      {"quorvel_store_commit_duration_seconds_count", {}, 2, false},
  };
  for (const auto& m : expected) {
    const auto was = before.value(m.name, m.labels);
    const auto now = after.value(m.name, m.labels);
    // Both scrapes must hold the series, so it has to be listed at zero before its first event;
    // otherwise a difference could not be taken.
    ASSERT_TRUE(was && now) << m.name << " missing";
    if (m.exactly) {
      EXPECT_EQ(*now - *was, m.at_least) << m.name;
    } else {
      EXPECT_GE(*now - *was, m.at_least) << m.name;
    }
  }
  // The recurring jobs run once at start-up.
  EXPECT_TRUE(eventually(server_->port(), [](const Exposition& e) {
    // An empty optional compares as less than any number, so a series that is not there yet simply
    // means another try.
    return e.value("quorvel_scheduler_job_runs_total", {{"outcome", "succeeded"}}) >= 1;
  }));
  // Epoch seconds of this size lie in late 2023 or after, which tells a point in time from the
  // seconds a process has been up.
  EXPECT_GT(after.value("process_start_time_seconds"), 1.7e9);
  // Only its presence is checked, as the number waiting depends on how far the triggers have got.
  EXPECT_EQ(after.value("quorvel_trigger_outbox_pending_events").has_value(), true);
}

TEST_F(OperationsEndpoints, MetricsFollowLiveConnectionsAndTargets) {
  // The three figures must hold in one and the same scrape. It polls because the gauges may follow
  // a connection's opening or closing with a delay.
  const auto gauges_are = [this](double connections, double targets, double subscriptions) {
    return eventually(server_->port(), [=](const Exposition& e) {
      return e.value("quorvel_websocket_connections") == connections &&
             e.value("quorvel_listen_targets") == targets &&
             e.value("quorvel_listen_subscriptions") == subscriptions;
    });
  };
  {
    // Two connections listen to the same document: one target, two subscriptions.
    std::vector<std::unique_ptr<WsClient>> clients;
    for (int i = 0; i < 2; ++i) {
      // The vector owns the clients beyond the loop body, so the first connection is still open
      // when the second one listens.
      auto& ws = *clients.emplace_back(std::make_unique<WsClient>(server_->port()));
      ws.send({{"type", "auth"}, {"token", token_u1_}});
      // Waits for the answer to auth before sending listen on the same connection.
      ASSERT_TRUE(ws.receive());
      ws.send({{"type", "listen"}, {"targetId", 1}, {"document", "orgs/o1/users/u1"}});
      const auto snapshot = ws.receive();
      ASSERT_TRUE(snapshot);
      ASSERT_EQ((*snapshot)["document"]["exists"], true) << snapshot->dump();
    }
    // Two connections and two subscriptions, but one target, since both name the same document.
    EXPECT_TRUE(gauges_are(2, 1, 2));
  }
  // Leaving the block destroyed both clients, and with them all three gauges must come back to
  // zero.
  EXPECT_TRUE(gauges_are(0, 0, 0));
}

// Who may read /metrics: callers on the server's machine that no proxy relays, and, where a
// token is set, whoever sends it.
TEST(MetricsAccess, OpenToLocalCallersAndTokenHoldersOnly) {
  // Started before the token is put in the environment, which a child process inherits when it
  // starts. The variable is cleared once the second server exists, so it does not reach servers
  // started by later tests.
  ServerProcess plain;
  ::setenv("QUORVEL_METRICS_TOKEN", "scrape-secret", 1);
  ServerProcess behind_proxy({"--trusted-proxies", "127.0.0.1"});
  ::unsetenv("QUORVEL_METRICS_TOKEN");

  const std::string remote = "X-Forwarded-For: 203.0.113.7";
  struct Case {
    std::string name;
    // A reference, so the cases share the two running servers rather than each holding one.
    const ServerProcess& server;
    std::vector<std::string> headers;
    int status;
  };
  // Without a configured token a relayed caller gets 403, as no token could let it in; with one it
  // gets 401, since the right token would. The wrong token differs only in the case of its last
  // letter, so the comparison must be exact.
  const std::vector<Case> cases = {
      {"local caller", plain, {}, 200},
      {"relayed by a proxy not named as trusted", plain, {remote}, 403},
      {"relayed with a Forwarded header", plain, {"Forwarded: for=203.0.113.7"}, 403},
      {"a token where none is set", plain, {remote, "Authorization: Bearer scrape-secret"}, 403},
      {"remote client of the trusted proxy", behind_proxy, {remote}, 401},
      {"the trusted proxy without naming its client", behind_proxy, {}, 401},
      {"remote client with a wrong token",
       behind_proxy,
       {remote, "Authorization: Bearer scrape-secreT"},
       401},
      {"remote client with the token",
       behind_proxy,
       {remote, "Authorization: Bearer scrape-secret"},
       200},
  };
  for (const auto& c : cases) {
    const auto answer = http_request(c.server.port(), "GET", "/metrics", "", c.headers);
    EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body;
    if (c.status != 200) {
      // A refusal must not carry a single metric name in its body.
      EXPECT_EQ(answer.body.find("quorvel_"), std::string::npos) << c.name;
    }
  }
}

// The answers of /readyz when a dependency fails or the server stops, on an HTTP server of its
// own: the real server's databases cannot be made to fail on demand.
TEST(Readiness, NamesWhatKeepsTheServerFromWorking) {
  // The checks capture these two by reference, so assigning them between requests changes what the
  // next /readyz finds.
  Status store = Status::Ok();
  Status platform = Status::Ok();
  net::OperationsApi operations({
      .readiness = {{"store", [&store] { return store; }},
                    {"platform-database", [&platform] { return platform; }}},
  });
  boost::asio::io_context io;
  net::ServerConfig config;
  // Port 0 lets the system pick a free one, which server.port() then tells.
  config.port = 0;
  net::HttpServer server(io, config);
  operations.install(server);
  server.start();
  // http_request() blocks this thread until the answer comes, so the server needs another one to
  // run on.
  std::thread serving([&io] { io.run(); });

  // The message stands in for internal detail. The bodies are compared whole, so it would show if
  // it reached the caller.
  const Status down(Code::kUnavailable, "disque plein");
  struct Case {
    std::string name;
    Status store;
    Status platform;
    bool stopping;
    int status;
    std::string body;
  };
  // Stopping comes last because nothing in the loop takes begin_shutdown() back. Both dependencies
  // are well in that case, so the reason given can only be the shutdown.
  const std::vector<Case> cases = {
      {"everything answers", Status::Ok(), Status::Ok(), false, 200, R"({"status":"ready"})"},
      {"the store fails", down, Status::Ok(), false, 503,
       R"({"status":"not-ready","reason":"store"})"},
      {"the platform database fails", Status::Ok(), down, false, 503,
       R"({"status":"not-ready","reason":"platform-database"})"},
      {"both fail: the first is named", down, down, false, 503,
       R"({"status":"not-ready","reason":"store"})"},
      {"stopping", Status::Ok(), Status::Ok(), true, 503,
       R"({"status":"not-ready","reason":"shutting-down"})"},
  };
  for (const auto& c : cases) {
    store = c.store;
    platform = c.platform;
    if (c.stopping) operations.begin_shutdown();
    const auto answer = http_request(server.port(), "GET", "/readyz");
    EXPECT_EQ(answer.status, c.status) << c.name;
    EXPECT_EQ(answer.body, c.body) << c.name;
  }
  // join() returns only once io.run() has ended, so the server and the context are stopped first.
  server.stop();
  io.stop();
  serving.join();
}

}  // namespace
}  // namespace quorvel::testing
