// The document endpoints under /v1/ (docs/protocol.md §6): get, query, commit, add, transactions.
#pragma once

#include "auth/caller.h"
#include "net/http_server.h"
#include "rules/rules.h"
#include "store/store.h"
#include "store/transactions.h"

namespace quorvel::net {

class DocumentApi {
 public:
  DocumentApi(store::Store& store, const rules::AccessRules& rules,
              const auth::TokenVerifier& verifier)
      : store_(store), rules_(rules), verifier_(verifier) {}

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

  Reply get(const Caller& caller, const nlohmann::json& body);
  Reply query(const Caller& caller, const nlohmann::json& body);
  boost::asio::awaitable<Reply> commit(const Caller& caller, const nlohmann::json& body);
  boost::asio::awaitable<Reply> add(const Caller& caller, const nlohmann::json& body);
  Reply begin_transaction(const Caller& caller, const nlohmann::json& body);
  Reply rollback(const Caller& caller, const nlohmann::json& body);

  boost::asio::awaitable<Result<store::CommitResult>> run_commit(const Caller& caller,
                                                                 store::CommitRequest request);

  store::Store& store_;
  const rules::AccessRules& rules_;
  const auth::TokenVerifier& verifier_;
  store::TransactionRegistry transactions_;
};

// Waits for a store commit without blocking the calling I/O thread.
boost::asio::awaitable<Result<store::CommitResult>> await_commit(store::Store& store,
                                                                 store::CommitRequest request);

}  // namespace quorvel::net
