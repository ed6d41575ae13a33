// The document endpoints under /v1/ (docs/protocol.md §6): get, query, commit, add, transactions.
// Each request runs on the worker pool (the token check and the reads wait on SQLite, a large
// body takes a while to parse); only the wait for a commit, which does not block, stays on the
// connection's lane.
#pragma once

#include "auth/caller.h"
#include "net/http_server.h"
#include "net/worker_pool.h"
#include "rules/rules.h"
#include "store/store.h"
#include "store/transactions.h"

namespace quorvel::net {

class DocumentApi {
 public:
  DocumentApi(store::Store& store, const rules::AccessRules& rules,
              const auth::TokenVerifier& verifier, WorkerPool& workers)
      : store_(store), rules_(rules), verifier_(verifier), workers_(workers) {}

  // Registers the endpoints on the server.
  void install(HttpServer& server);

  // Answers one request when its target is a document endpoint.
  boost::asio::awaitable<std::optional<http::Response>> handle(const http::Request& request);

 private:
  using Caller = std::optional<auth::Caller>;
  struct Reply {
    Status status;
    std::string body;
  };

  // A commit or an add, checked and decoded, to be handed to the writer.
  struct PendingCommit {
    Caller caller;
    store::CommitRequest request;
    std::optional<std::string> added_id;  // for an add, the id it generated
  };
  // What the worker pool's part of a request produced: the reply, or a commit to wait for.
  struct Step {
    Reply reply;
    std::optional<PendingCommit> commit;
  };

  // The blocking part of a request, run on the worker pool.
  Step prepare(const http::Request& request, std::string_view name);
  Reply get(const Caller& caller, const nlohmann::json& body);
  Reply query(const Caller& caller, const nlohmann::json& body);
  Result<PendingCommit> prepare_commit(const Caller& caller, const nlohmann::json& body);
  Result<PendingCommit> prepare_add(const Caller& caller, const nlohmann::json& body);
  Reply begin_transaction(const Caller& caller, const nlohmann::json& body);
  Reply rollback(const Caller& caller, const nlohmann::json& body);

  // Waits for the writer on the lane, then encodes the answer.
  boost::asio::awaitable<Reply> finish_commit(PendingCommit pending);
  boost::asio::awaitable<Result<store::CommitResult>> run_commit(const Caller& caller,
                                                                 store::CommitRequest request);

  store::Store& store_;
  const rules::AccessRules& rules_;
  const auth::TokenVerifier& verifier_;
  WorkerPool& workers_;
  store::TransactionRegistry transactions_;
};

// Waits for a store commit without blocking the calling I/O thread.
boost::asio::awaitable<Result<store::CommitResult>> await_commit(store::Store& store,
                                                                 store::CommitRequest request);

}  // namespace quorvel::net
