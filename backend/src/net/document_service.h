// The document database as the server runs it: store, access rules, HTTP endpoints, live
// queries and triggers, opened together for one data folder.
#pragma once

#include "auth/access_signals.h"
#include "auth/caller.h"
#include "net/document_api.h"
#include "net/http_server.h"
#include "net/listen_threads.h"
#include "net/worker_pool.h"
#include "realtime/listen_hub_pool.h"
#include "rules/organisation_status.h"
#include "rules/rules.h"
#include "store/store.h"
#include "store/triggers.h"

#include <filesystem>
#include <memory>

namespace quorvel::net {

class DocumentService {
 public:
  // Opens the store in `data_dir`. Register triggers on triggers() before install().
  // `signals` tell the live connections of an account to check their token again.
  static Result<std::unique_ptr<DocumentService>> open(const std::filesystem::path& data_dir,
                                                       const auth::TokenVerifier& verifier,
                                                       const auth::AccessSignals& signals);
  ~DocumentService();

  [[nodiscard]] store::Store& store() { return *store_; }
  [[nodiscard]] store::TriggerRegistry& triggers() { return triggers_; }
  // Which organisations are suspended, for the other services that refuse their members.
  [[nodiscard]] const rules::OrganisationStatus& organisations() const { return *organisations_; }

  // Adds the /v1/ endpoints and the /v1/listen WebSocket, and starts the live queries and triggers.
  void install(HttpServer& server);

 private:
  DocumentService(std::unique_ptr<store::Store> store, const auth::TokenVerifier& verifier,
                  const auth::AccessSignals& signals);

  std::unique_ptr<store::Store> store_;
  const auth::TokenVerifier& verifier_;
  const auth::AccessSignals& signals_;
  std::unique_ptr<rules::OrganisationStatus> organisations_;
  rules::AccessRules rules_;
  store::TriggerRegistry triggers_;
  // The document requests' blocking part (docs/backend-threads.md); joined before the store closes.
  std::unique_ptr<WorkerPool> workers_;
  std::unique_ptr<DocumentApi> api_;
  std::unique_ptr<realtime::ListenHubPool> hub_;
  std::unique_ptr<ListenThreads> listen_threads_;
  std::unique_ptr<store::TriggerWorker> worker_;
};

}  // namespace quorvel::net
