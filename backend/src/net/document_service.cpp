#include "net/document_service.h"

#include "domains/registry.h"
#include "metrics/store_metrics.h"
#include "net/request_caller.h"
#include "store/open_store.h"

#include <algorithm>

namespace quorvel::net {

Result<std::unique_ptr<DocumentService>> DocumentService::open(
    const std::filesystem::path& data_dir, const auth::TokenVerifier& verifier,
    const auth::AccessSignals& signals) {
  auto store = store::open_configured_store({data_dir, domains::indexed_fields()});
  if (!store.ok()) return store.status();
  return std::unique_ptr<DocumentService>(new DocumentService(
      std::make_unique<metrics::MeteredStore>(std::move(*store)), verifier, signals));
}

DocumentService::DocumentService(std::unique_ptr<store::Store> store,
                                 const auth::TokenVerifier& verifier,
                                 const auth::AccessSignals& signals)
    : store_(std::move(store)),
      verifier_(verifier),
      signals_(signals),
      organisations_(std::make_unique<rules::OrganisationStatus>(*store_)),
      rules_(domains::access_rules()) {
  rules_.set_organisation_status([organisations = organisations_.get()](std::string_view org_id) {
    return organisations->is_active(org_id);
  });
  rules_.set_document_reader(
      {.get = [store = store_.get()](std::string_view path) { return store->get(path); },
       .query = [store = store_.get()](const store::Query& query) { return store->query(query); }});
}

DocumentService::~DocumentService() {
  // Reads still running finish before the store closes.
  workers_.reset();
  if (worker_) worker_->stop();
  // Finish the queued commits while the hub and the worker still exist, then stop them.
  store_->close();
  // No connection may reach the hub once it is gone.
  if (listen_threads_) listen_threads_->stop();
  hub_.reset();
  listen_threads_.reset();
  worker_.reset();
}

void DocumentService::install(HttpServer& server) {
  // One thread per lane (two at least): reads use every core, and a slow one leaves room for
  // others.
  workers_ = std::make_unique<WorkerPool>(std::max<std::size_t>(2, default_lane_count()));
  api_ = std::make_unique<DocumentApi>(*store_, rules_, verifier_, *workers_);
  api_->install(server);
  hub_ = std::make_unique<realtime::ListenHubPool>(*store_, rules_, realtime::default_hub_count());
  // Before the hubs: they evaluate each commit with the organisations' status that commit set.
  organisations_->attach(
      [hub = hub_.get()](const std::string& org_id) { hub->recheck_organisation(org_id); });
  hub_->attach();
  worker_ = std::make_unique<store::TriggerWorker>(*store_, triggers_);
  worker_->start();
  listen_threads_ = std::make_unique<ListenThreads>(default_lane_count());
  server.set_upgrade_handler("/v1/listen", [this](boost::asio::ip::tcp::socket socket,
                                                  http::Request request, ConnectionSlot slot) {
    listen_threads_->start_session(std::move(socket), std::move(request), std::move(slot), *hub_,
                                   {verifier_, signals_});
  });
  server.set_token_check([this](std::string_view authorization) {
    return caller_from_header(authorization, verifier_).ok();
  });
}

}  // namespace quorvel::net
