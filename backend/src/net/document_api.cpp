/*
 * Turns JSON requests into store calls and writes the JSON answers by hand. handle() sends each
 * known request to prepare() on the worker pool, which checks the token and body and either builds
 * the reply or returns a PendingCommit. finish_commit() then hands that commit to the store and
 * waits without holding a pool thread. Within a transaction, get() records the version it read,
 * and prepare_commit() attaches those reads to the commit. A write is judged twice: before its
 * values are decoded, then through the authorize callback that run_commit() puts on the request.
 */
#include "net/document_api.h"

#include "net/request_caller.h"
#include "store/value_codec.h"

#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <nlohmann/json.hpp>

namespace quorvel::net {

namespace asio = boost::asio;

namespace {

// Refusing unknown keys makes a misspelt optional key an error instead of letting it be silently
// ignored. An empty list accepts only {}. The body must already be an object, which prepare()
// ensures.
Status check_keys(const nlohmann::json& body, std::initializer_list<std::string_view> allowed) {
  for (const auto& [key, value] : body.items()) {
    bool known = false;
    for (const auto name : allowed) known = known || key == name;
    if (!known) return invalid_argument("Clé inconnue : " + key);
  }
  return Status::Ok();
}

// An empty result means either that the key is absent or that its value is not a string. Only
// `status` tells them apart, so it must be OK on entry and checked afterwards. A JSON null counts
// as a wrong type.
std::optional<std::string> transaction_of(const nlohmann::json& body, Status& status) {
  if (!body.contains("transaction")) return std::nullopt;
  if (!body["transaction"].is_string()) {
    status = invalid_argument("transaction : texte attendu.");
    return std::nullopt;
  }
  return body["transaction"].get<std::string>();
}

// Transactions belong to the caller that began them; anonymous callers have none.
std::string owner_of(const std::optional<auth::Caller>& caller) {
  // begin_transaction() turns anonymous callers away, so it opens no transaction under the empty
  // owner.
  return caller ? caller->uid : std::string();
}

// The results keep the order of result.writes. Paths go through encode_string() because they need
// quoting and escaping; versions are plain numbers.
std::string encode_commit_result(const store::CommitResult& result) {
  std::string out = R"({"commitTime":)";
  store::encode_timestamp(result.commit_time, out);
  out += R"(,"writeResults":[)";
  for (std::size_t i = 0; i < result.writes.size(); ++i) {
    if (i > 0) out += ',';
    out += R"({"path":)";
    store::encode_string(result.writes[i].path, out);
    out += R"(,"updateTime":)";
    store::encode_timestamp(result.writes[i].update_time, out);
    out += R"(,"version":)" + std::to_string(result.writes[i].version) + "}";
  }
  out += "]}";
  return out;
}

}  // namespace

// `request` is taken by value so that it lives in the coroutine frame, where the initiating lambda
// can refer to it. The store must outlive the wait, which ends only when its callback runs.
asio::awaitable<Result<store::CommitResult>> await_commit(store::Store& store,
                                                          store::CommitRequest request) {
  using Boxed = std::shared_ptr<Result<store::CommitResult>>;
  auto executor = co_await asio::this_coro::executor;
  // The result travels as a shared_ptr, so posting it and resuming the coroutine copy a pointer
  // and not the whole commit result.
  Boxed outcome = co_await asio::async_initiate<decltype(asio::use_awaitable), void(Boxed)>(
      [&store, &request, executor](auto handler) {
        // The handler can only be moved. Keeping it behind a shared_ptr lets the callbacks that
        // capture it be copied.
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        store.commit(std::move(request), [shared, executor](Result<store::CommitResult> result) {
          auto boxed = std::make_shared<Result<store::CommitResult>>(std::move(result));
          // Resume the waiting coroutine on its own executor, not on the writer thread.
          asio::post(executor, [shared, boxed]() mutable { (*shared)(boxed); });
        });
      },
      asio::use_awaitable);
  co_return std::move(*outcome);
}

// The route keeps `this`, so the DocumentApi must stay alive as long as the server can call its
// routes.
void DocumentApi::install(HttpServer& server) {
  server.add_async_route([this](const http::Request& request) { return handle(request); });
}

// An empty result tells the server to try its next route. The name is compared exactly: "/v1/get"
// gives "get", while "/v1/get?x=1" matches nothing. A WorkerPool::Full from the pool passes
// through here and the server answers it with 503.
asio::awaitable<std::optional<http::Response>> DocumentApi::handle(const http::Request& request) {
  const std::string_view target = request.target();
  static constexpr std::string_view kPrefix = "/v1/";
  if (!target.starts_with(kPrefix) || target == "/v1/listen") co_return std::nullopt;
  const std::string_view name = target.substr(kPrefix.size());
  const bool known = name == "get" || name == "query" || name == "commit" || name == "add" ||
                     name == "beginTransaction" || name == "rollback";
  if (!known) co_return std::nullopt;

  // `request` and `name` outlive the job: this coroutine waits for it.
  Step step =
      co_await workers_.run<Step>([this, &request, name] { return prepare(request, name); });
  // Not a conditional expression: GCC 12 mishandles co_await inside one.
  Reply reply = std::move(step.reply);
  // A step that holds a commit has only a default reply, which the commit's outcome replaces here.
  if (step.commit) reply = co_await finish_commit(std::move(*step.commit));
  if (!reply.status.ok()) {
    co_return http::make_json_response(request,
                                       static_cast<http::status>(http_status(reply.status.code())),
                                       reply.status.to_json().dump());
  }
  // `reply.body` is moved once; the analyzer mistakes the coroutine frame's copy for a second move.
  // NOLINTNEXTLINE(clang-analyzer-cplusplus.Move)
  co_return http::make_json_response(request, http::status::ok, std::move(reply.body));
}

// The checks run in order of cost: the method, the token, then the parsing of the body, so a
// refused token costs no parsing. In the returned braces the first part is the reply and the
// second the commit, if there is one.
DocumentApi::Step DocumentApi::prepare(const http::Request& request, std::string_view name) {
  if (request.method() != http::verb::post) {
    return {{Status(Code::kInvalidArgument, "Méthode POST attendue."), {}}, {}};
  }
  auto caller = caller_from_header(request[http::field::authorization], verifier_);
  // There are two levels here: a failed result is a refused token, while a good result may still
  // hold an empty Caller, which stands for an anonymous request.
  if (!caller.ok()) return {{caller.status(), {}}, {}};
  auto body = store::parse_json(request.body());
  if (!body.ok()) return {{body.status(), {}}, {}};
  // The handlers look members up by name and check_keys() walks the keys, so anything but an
  // object must stop here.
  if (!body->is_object()) {
    return {{invalid_argument("Le corps de la requête est un objet JSON."), {}}, {}};
  }
  if (name == "get") return {get(*caller, *body), {}};
  if (name == "query") return {query(*caller, *body), {}};
  if (name == "beginTransaction") return {begin_transaction(*caller, *body), {}};
  if (name == "rollback") return {rollback(*caller, *body), {}};
  // handle() lets six names through and four have returned above, so whatever is not "commit" is
  // "add". A name added there needs its own branch before this line.
  auto pending = name == "commit" ? prepare_commit(*caller, *body) : prepare_add(*caller, *body);
  if (!pending.ok()) return {{pending.status(), {}}, {}};
  return {{}, std::move(*pending)};
}

// The document is read before the verdict because can_read() judges the document itself and not
// just its path. Nothing is recorded or encoded until that verdict is good.
DocumentApi::Reply DocumentApi::get(const Caller& caller, const nlohmann::json& body) {
  if (auto s = check_keys(body, {"path", "transaction"}); !s.ok()) return {s, {}};
  if (!body.contains("path") || !body["path"].is_string()) {
    return {invalid_argument("Chemin attendu."), {}};
  }
  Status status;
  const auto transaction = transaction_of(body, status);
  if (!status.ok()) return {status, {}};
  auto path = store::parse_document_path(body["path"].get<std::string>());
  if (!path.ok()) return {path.status(), {}};
  auto document = store_.get(path->text);
  if (!document.ok()) {
    // A stored document that cannot be read: only a caller who may read the path hears of it.
    store::Document unread;
    // Only the path is filled in, so the rule decides here without any of the document's fields.
    unread.path = path->text;
    if (auto verdict = rules_.can_read(caller, unread); !verdict.ok()) {
      verdict.details()["path"] = path->text;
      return {verdict, {}};
    }
    return {document.status(), {}};
  }
  if (auto verdict = rules_.can_read(caller, *document); !verdict.ok()) {
    verdict.details()["path"] = path->text;
    return {verdict, {}};
  }
  // Recording comes after the access check, so a refused read leaves nothing in the transaction.
  // The version noted is that of the document being returned.
  if (transaction) {
    if (auto s = transactions_.record_read(owner_of(caller), *transaction,
                                           {path->text, document->version});
        !s.ok()) {
      return {s, {}};
    }
  }
  std::string out = R"({"document":)";
  store::encode_document(*document, out);
  out += R"(,"readTime":)" + store::encode_read_time() + "}";
  return {Status::Ok(), std::move(out)};
}

DocumentApi::Reply DocumentApi::query(const Caller& caller, const nlohmann::json& body) {
  if (auto s = check_keys(body, {"query", "transaction"}); !s.ok()) return {s, {}};
  if (!body.contains("query")) return {invalid_argument("Requête attendue."), {}};
  auto query = store::decode_query(body["query"]);
  if (!query.ok()) return {query.status(), {}};
  // Access is judged in two stages: can_query() accepts or refuses the query as a whole, then
  // can_see() goes to the store as a test on single documents.
  if (auto verdict = rules_.can_query(caller, *query); !verdict.ok()) {
    verdict.details()["path"] = query->collection.text;
    return {verdict, {}};
  }
  auto documents =
      store_.query(*query, [&](const store::Document& d) { return rules_.can_see(caller, d); });
  if (!documents.ok()) return {documents.status(), {}};
  std::string out = R"({"documents":[)";
  for (std::size_t i = 0; i < documents->size(); ++i) {
    if (i > 0) out += ',';
    store::encode_document((*documents)[i], out);
  }
  out += R"(],"readTime":)" + store::encode_read_time() + "}";
  return {Status::Ok(), std::move(out)};
}

// `caller` is a reference, valid during the wait because finish_commit() keeps the PendingCommit
// in its own frame.
asio::awaitable<Result<store::CommitResult>> DocumentApi::run_commit(const Caller& caller,
                                                                     store::CommitRequest request) {
  const rules::AccessRules* rules = &rules_;
  // The callback owns a copy of the caller and points to the rules directly, so it needs neither
  // this frame nor the DocumentApi. The rules must outlive any queued commit. Unlike
  // may_attempt_write(), can_write() also receives the change and a view for reading other
  // documents.
  request.authorize = [rules, caller](const store::Write& write, const store::Change& change,
                                      store::ReadView& view) {
    Status verdict = rules->can_write(caller, write, change, view);
    if (!verdict.ok()) verdict.details()["path"] = write.path.text;
    return verdict;
  };
  co_return co_await await_commit(store_, std::move(request));
}

Result<DocumentApi::PendingCommit> DocumentApi::prepare_commit(const Caller& caller,
                                                               const nlohmann::json& body) {
  if (auto s = check_keys(body, {"writes", "transaction"}); !s.ok()) return s;
  Status status;
  const auto transaction = transaction_of(body, status);
  if (!status.ok()) return status;
  if (!body.contains("writes") || !body["writes"].is_array() || body["writes"].empty()) {
    return invalid_argument("Liste d'écritures non vide attendue.");
  }
  // The count is checked before any write is decoded. The message spells the limit out, so it has
  // to change together with kMaxWritesPerCommit.
  if (body["writes"].size() > store::kMaxWritesPerCommit) {
    return invalid_argument("500 écritures au plus par validation.");
  }
  // Heads first (what and where), then the caller's right to write there, and only then the
  // values: a refused caller costs no work that grows with them.
  const auto& writes = body["writes"];
  PendingCommit pending{caller, {}, std::nullopt};
  auto& request = pending.request;
  request.writes.reserve(writes.size());
  for (std::size_t i = 0; i < writes.size(); ++i) {
    auto head = store::decode_write_head(writes[i]);
    Status failed = head.ok() ? rules_.may_attempt_write(caller, *head) : head.status();
    if (!failed.ok()) {
      // The path can be reported only if the head was decoded. The index counts from zero: a
      // refused third write reports 2.
      if (head.ok()) failed.details()["path"] = head->path.text;
      failed.details()["index"] = i;
      return failed;
    }
    request.writes.push_back(std::move(*head));
  }
  // The first loop added exactly one entry per write or returned, so request.writes[i] is the head
  // of writes[i].
  for (std::size_t i = 0; i < writes.size(); ++i) {
    if (Status failed = store::decode_write_values(writes[i], request.writes[i]); !failed.ok()) {
      failed.details()["index"] = i;
      return failed;
    }
  }
  // The transaction is finished last, so a commit refused by the checks above leaves it untouched.
  if (transaction) {
    auto reads = transactions_.finish(owner_of(caller), *transaction);
    if (!reads.ok()) return reads.status();
    request.reads = std::move(*reads);
  }
  return pending;
}

// An add is a commit of one set under a generated id: collection "notes" and id "x1" give
// "notes/x1".
Result<DocumentApi::PendingCommit> DocumentApi::prepare_add(const Caller& caller,
                                                            const nlohmann::json& body) {
  if (auto s = check_keys(body, {"collection", "data"}); !s.ok()) return s;
  if (!body.contains("collection") || !body["collection"].is_string() || !body.contains("data")) {
    return invalid_argument("collection et data attendus.");
  }
  auto collection = store::parse_collection_path(body["collection"].get<std::string>());
  if (!collection.ok()) return collection.status();
  std::string id = store::generate_id();
  auto path = store::parse_document_path(collection->text + "/" + id);
  if (!path.ok()) return path.status();
  store::Write write;
  write.op = store::Write::Op::kSet;
  write.path = std::move(*path);
  // Should the generated id already be taken, this precondition keeps the add from overwriting
  // that document.
  write.precondition.kind = store::Precondition::Kind::kNotExists;
  if (Status verdict = rules_.may_attempt_write(caller, write); !verdict.ok()) {
    // The error names the collection, since the caller never chose or saw the generated id.
    verdict.details()["path"] = collection->text;
    return verdict;
  }
  if (Status failed = store::decode_set_data(body["data"], write); !failed.ok()) return failed;
  PendingCommit pending{caller, {}, std::move(id)};
  pending.request.writes.push_back(std::move(write));
  return pending;
}

// Only the request is moved out of `pending`; the caller and added_id are still needed during and
// after the wait. A present added_id marks an add, which has its own answer format.
asio::awaitable<DocumentApi::Reply> DocumentApi::finish_commit(PendingCommit pending) {
  auto result = co_await run_commit(pending.caller, std::move(pending.request));
  if (!result.ok()) co_return Reply{result.status(), {}};
  if (!pending.added_id) co_return Reply{Status::Ok(), encode_commit_result(*result)};
  std::string out = R"({"path":)";
  // prepare_add() queues exactly one write, so the first result is the new document.
  store::encode_string(result->writes[0].path, out);
  out += R"(,"id":)";
  store::encode_string(*pending.added_id, out);
  out += R"(,"updateTime":)";
  store::encode_timestamp(result->commit_time, out);
  // An add reports the commit's sequence as its version, whereas encode_commit_result() reports
  // the version of each write.
  out += R"(,"version":)" + std::to_string(result->sequence) + "}";
  co_return Reply{Status::Ok(), std::move(out)};
}

DocumentApi::Reply DocumentApi::begin_transaction(const Caller& caller,
                                                  const nlohmann::json& body) {
  if (auto s = check_keys(body, {}); !s.ok()) return {s, {}};
  // A transaction is stored under its caller's uid, so there must be one.
  if (!caller) {
    return {Status(Code::kUnauthenticated, "Connectez-vous pour ouvrir une transaction."), {}};
  }
  auto id = transactions_.begin(caller->uid);
  if (!id.ok()) return {id.status(), {}};
  std::string out = R"({"transaction":)";
  store::encode_string(*id, out);
  out += "}";
  return {Status::Ok(), std::move(out)};
}

DocumentApi::Reply DocumentApi::rollback(const Caller& caller, const nlohmann::json& body) {
  if (auto s = check_keys(body, {"transaction"}); !s.ok()) return {s, {}};
  Status status;
  const auto transaction = transaction_of(body, status);
  // A missing id and one of the wrong type get the same answer, because rollback cannot do without
  // it.
  if (!status.ok() || !transaction) return {invalid_argument("transaction attendue."), {}};
  // The owner goes along with the id, and the reply is {} whatever the registry held for them.
  transactions_.rollback(owner_of(caller), *transaction);
  return {Status::Ok(), "{}"};
}

}  // namespace quorvel::net
