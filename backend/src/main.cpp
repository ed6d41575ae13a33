// quorvel-server: the Quorvel backend. `serve` runs the HTTP server.
#include "admin/commands.h"
#include "admin/platform.h"
#include "metrics/server_metrics.h"
#include "metrics/store_metrics.h"
#include "net/cors.h"
#include "net/document_service.h"
#include "net/http_server.h"
#include "net/io_lanes.h"
#include "net/operations_api.h"
#include "storage/object_store.h"
#include "storage/storage_api.h"

#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>
#include <boost/asio/signal_set.hpp>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using quorvel::net::HttpServer;
namespace http = quorvel::http;

// Says only that the process answers: it touches neither the store nor the platform database,
// unlike the readiness probes given to OperationsApi in serve. Any other target yields nothing.
std::optional<http::Response> health(const http::Request& request) {
  if (request.target() != "/healthz") return std::nullopt;
  return http::make_json_response(request, http::status::ok, R"({"status":"ok"})");
}

// Each connection holds a descriptor: take every one the system allows this process (the soft
// limit is often far below the hard one).
void raise_descriptor_limit() {
  rlimit limit{};
  // Nothing is done when the limit cannot be read or the soft one has already reached the hard
  // one. A process may raise its soft limit up to the hard one without special rights; if that
  // fails, the server still starts, with the old limit.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
    spdlog::warn("cannot raise the limit of open descriptors: {}", std::strerror(errno));
  }
}

// The token that opens /metrics to remote scrapers; from the environment only, as a secret
// on the command line would show in the process list.
std::string metrics_token_from_environment() {
  const char* token = std::getenv("QUORVEL_METRICS_TOKEN");  // NOLINT(concurrency-mt-unsafe)
  return token == nullptr ? std::string() : std::string(token);
}

// Opens the platform, the documents and the file store in turn, wires them together, then blocks
// until a stop signal. An opening step that fails logs its reason and returns EXIT_FAILURE before
// the port opens. The callbacks built here hold references to these local objects, so they may be
// called only while serve is still running.
int serve(const quorvel::net::ServerConfig& config, const std::string& data_dir) {
  // Created now, so that the process's start time is its own.
  quorvel::metrics::server_metrics();
  // Comes before the server is built, as the number of connections is lowered to fit this limit.
  raise_descriptor_limit();
  auto platform =
      quorvel::admin::Platform::open(quorvel::admin::PlatformSettings::from_environment(data_dir));
  if (!platform.ok()) {
    spdlog::critical("{}", platform.status().message());
    return EXIT_FAILURE;
  }
  boost::asio::io_context io;
  HttpServer server(io, config);
  server.add_route(health);
  auto documents = quorvel::net::DocumentService::open(data_dir, platform.value()->token_verifier(),
                                                       platform.value()->access_signals());
  if (!documents.ok()) {
    spdlog::critical("{}", documents.status().message());
    return EXIT_FAILURE;
  }
  auto files = quorvel::storage::ObjectStore::open(data_dir);
  if (!files.ok()) {
    spdlog::critical("{}", files.status().message());
    return EXIT_FAILURE;
  }
  quorvel::storage::StorageApi file_api(
      *files.value(), platform.value()->token_verifier(),
      quorvel::storage::public_url_from_environment(),
      [&organisations = (*documents)->organisations()](std::string_view org_id) {
        return organisations.is_active(org_id);
      });
  platform.value()->register_domains(
      (*documents)->store(), (*documents)->triggers(),
      [&stored = *files.value()](const std::string& target) {
        // A trailing slash marks a prefix: games/7/ goes to remove_prefix, while games/7/a.mp3
        // removes that one object.
        return target.ends_with('/') ? stored.remove_prefix(target) : stored.remove(target);
      },
      [&stored = *files.value()](const std::string& name, const std::string& bytes,
                                 const std::string& type) -> quorvel::Result<std::string> {
        // Server-made files (the games' audio): their address is relative to the server unless
        // the deployment names its public address.
        auto object = stored.put(name, bytes, type, "public, max-age=86400");
        if (!object.ok()) return object.status();
        std::string encoded;
        // Encoded slashes keep the whole name in one path segment: games/7/a.mp3 becomes
        // games%2F7%2Fa.mp3 after /v1/storage/o/.
        for (const char c : name) encoded += c == '/' ? std::string("%2F") : std::string(1, c);
        return quorvel::storage::public_url_from_environment().value_or("") + "/v1/storage/o/" +
               encoded + "?token=" + object->download_token;
      });
  auto& store = (*documents)->store();
  // The two readiness probes cover the document store and the platform database. These callbacks
  // capture them by reference and do their work when called, so an answer reflects the state at
  // that moment.
  quorvel::net::OperationsApi operations({
      .readiness = {{"store",
                     [&store] {
                       // A document nobody writes: reading it still asks the database.
                       return store.get("server/readiness").status();
                     }},
                    {"platform-database", [&p = *platform.value()] { return p.check_database(); }}},
      .refresh_metrics = [&store] { quorvel::metrics::measure_trigger_outbox(store); },
      .metrics_token = metrics_token_from_environment(),
      .trusted_proxies = config.trusted_proxies,
  });
  // The remaining routes go in before server.start(), so no request meets a server whose routes
  // are still being added.
  operations.install(server);
  platform.value()->add_routes(server);
  (*documents)->install(server);
  file_api.install(server);
  // Before the port opens: a client that sees it open may already send a stop signal.
  boost::asio::signal_set signals(io, SIGINT, SIGTERM);
  // The handler runs on io, so not before io.run() below. A cancelled wait also calls it, with
  // error set and no signal to act on. operations learns of the stop before the server goes down,
  // and io.stop() ends the run loop in which serve waits.
  signals.async_wait([&](const boost::system::error_code& error, int signal) {
    if (error) return;
    spdlog::info("signal {} received, stopping", signal);
    operations.begin_shutdown();
    server.stop();
    io.stop();
  });
  try {
    server.start();
  } catch (const boost::system::system_error& error) {
    spdlog::critical("cannot listen on {}:{}: {}", config.address, config.port,
                     error.code().message());
    return EXIT_FAILURE;
  }
  // The port and the connection limit are asked of the server, not of config: --port 0 picks a
  // free port, and the limit may have been lowered.
  spdlog::info("listening on http://{}:{} (at most {} connections at once, {} per address)",
               config.address, server.port(), server.max_connections(),
               config.max_connections_per_address);
  if (config.web_root) spdlog::info("serving the web client from {}", config.web_root->string());
  io.run();
  // After a signal this is the second call, so stop must accept being repeated. It is the first
  // one when io.run() returns without the handler having run.
  server.stop();
  // The jobs work on the documents: stop them before the store closes.
  platform.value()->stop();
  spdlog::info("stopped");
  return EXIT_SUCCESS;
}

}  // namespace

// Declares the options, parses, then runs either an admin command or serve. The options write into
// config and the local variables, so these must exist before the parse and live through it. A
// value on the command line wins over its environment variable, which wins over the default.
int main(int argc, char** argv) {
  CLI::App app{"Quorvel backend server"};
  app.require_subcommand(1);

  quorvel::net::ServerConfig config;
  config.connection_threads = quorvel::net::default_lane_count();
  std::string web_root;
  std::string log_level = "info";
  auto* serve_command = app.add_subcommand("serve", "Run the HTTP and WebSocket server");
  serve_command->add_option("--host", config.address, "Address to listen on")
      ->envname("QUORVEL_HOST")
      ->capture_default_str();
  serve_command->add_option("--port", config.port, "Port to listen on (0 picks a free port)")
      ->envname("QUORVEL_PORT")
      ->capture_default_str();
  serve_command->add_option("--web-root", web_root, "Folder of the web client's static export")
      ->envname("QUORVEL_WEB_ROOT");
  std::string allowed_origins;
  serve_command
      ->add_option("--allowed-origins", allowed_origins,
                   "Comma-separated browser origins allowed besides the server's own "
                   "(default: quorvel-app://localhost)")
      ->envname("QUORVEL_ALLOWED_ORIGINS");
  bool development = false;
  serve_command
      ->add_flag("--dev", development,
                 "Development mode: also allow the web client's development server "
                 "(http://localhost:3000) as an origin")
      ->envname("QUORVEL_DEV");
  std::string trusted_proxies;
  serve_command
      ->add_option("--trusted-proxies", trusted_proxies,
                   "Comma-separated addresses or networks (10.0.0.0/8) of reverse proxies whose "
                   "X-Forwarded-For header names the client (default: none, header ignored)")
      ->envname("QUORVEL_TRUSTED_PROXIES");
  serve_command
      ->add_option("--max-connections", config.max_connections,
                   "Connections open at once, HTTP and WebSocket together (lowered to fit the "
                   "limit of open descriptors)")
      ->envname("QUORVEL_MAX_CONNECTIONS")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  serve_command
      ->add_option("--max-connections-per-address", config.max_connections_per_address,
                   "Connections open at once from one client address (IPv6: one /64 network); "
                   "members behind one NAT address share it")
      ->envname("QUORVEL_MAX_CONNECTIONS_PER_ADDRESS")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  std::string data_dir = "data";
  serve_command->add_option("--data-dir", data_dir, "Data folder")
      ->envname("QUORVEL_DATA_DIR")
      ->capture_default_str();
  // Receives app before the parse, so that the admin commands are known when the arguments are
  // read.
  quorvel::admin::Commands admin_commands(app);
  // Belongs to app and not to serve: it stands before the subcommand, as in --log-level debug
  // serve, and holds for the admin commands too.
  app.add_option("--log-level", log_level, "trace, debug, info, warn, error")
      ->envname("QUORVEL_LOG_LEVEL")
      ->capture_default_str();

  CLI11_PARSE(app, argc, argv);
  spdlog::set_level(spdlog::level::from_str(log_level));
  // An empty value leaves config.web_root unset, which is what serve tests before it reports a web
  // client.
  if (!web_root.empty()) config.web_root = web_root;
  if (!allowed_origins.empty()) {
    // A given list replaces the default, so the default origin named in the help text must be
    // listed again to stay allowed. The development origins are appended later and are not lost.
    config.allowed_origins = quorvel::net::OriginPolicy::parse_list(allowed_origins);
  }

  // The test is on whether a command ran, not on its exit code: 0 is a result too and ends the
  // program here, without starting the server.
  if (auto code = admin_commands.run_if_parsed()) return *code;
  if (!serve_command->parsed()) return EXIT_FAILURE;
  if (development) {
    for (auto& origin : quorvel::net::OriginPolicy::development_origins()) {
      config.allowed_origins.push_back(std::move(origin));
    }
  }
  if (!trusted_proxies.empty()) {
    auto proxies = quorvel::net::TrustedProxies::parse(trusted_proxies);
    // A list that cannot be parsed stops the start. Going on without proxies would ignore the
    // header, and all clients behind one proxy would then count as a single address with a single
    // connection limit.
    if (!proxies) {
      spdlog::critical("--trusted-proxies: addresses or networks expected, got « {} »",
                       trusted_proxies);
      return EXIT_FAILURE;
    }
    config.trusted_proxies = std::move(*proxies);
  }
  return serve(config, data_dir);
}
