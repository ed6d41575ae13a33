#include "net/listen_session.h"

#include "auth/id_token.h"
#include "common/clock.h"
#include "metrics/server_metrics.h"
#include "net/listen_courier.h"
#include "net/listen_message.h"

#include <spdlog/spdlog.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <set>

namespace quorvel::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using realtime::Outgoing;

namespace {

std::atomic<std::uint64_t> next_session_id{1};

std::string error_message(const Status& status, std::optional<std::int64_t> target_id) {
  nlohmann::json message{{"type", "error"}, {"error", status.to_json()["error"]}};
  if (target_id) message["targetId"] = *target_id;
  return message.dump();
}

class ListenSession : public realtime::Sink,
                      public ListenRecipient,
                      public std::enable_shared_from_this<ListenSession> {
 public:
  ListenSession(asio::io_context& io, asio::ip::tcp::socket socket, ConnectionSlot slot,
                realtime::ListenHubPool& hub, ListenAccess access, ListenAccounts& accounts,
                std::shared_ptr<ListenCourier> courier, ListenLimits limits)
      : io_(io),
        ws_(std::move(socket)),
        slot_(std::move(slot)),
        hub_(hub),
        courier_(std::move(courier)),
        access_(access),
        accounts_(accounts),
        limits_(limits),
        id_(next_session_id++),
        expiry_timer_(io) {}

  void start(http::Request request) {
    metrics::server_metrics().websocket_connections().add(1);
    asio::co_spawn(io_, run(std::move(request)),
                   [self = shared_from_this()](const std::exception_ptr& e) {
                     self->finish();
                     if (!e) return;
                     try {
                       std::rethrow_exception(e);
                     } catch (const boost::system::system_error& error) {
                       spdlog::debug("listen connection closed: {}", error.code().message());
                     } catch (const std::exception& error) {
                       spdlog::warn("listen connection failed: {}", error.what());
                     }
                   });
  }

  // Called on the hub thread.
  void deliver(Outgoing message) override {
    courier_->send(shared_from_this(), std::move(message));
  }

  // Called on the I/O thread with a message the hub delivered.
  void receive(Outgoing message) override {
    // Messages of targets closed meanwhile (unlisten, overflow) are stale.
    if (!open_targets_.contains(message.target_id)) return;
    if (message.closes_target) open_targets_.erase(message.target_id);
    enqueue(std::move(message));
  }

 private:
  asio::awaitable<void> run(http::Request request) {
    ws_.set_option(
        websocket::stream_base::timeout{std::chrono::seconds(30), std::chrono::seconds(60), true});
    ws_.read_message_max(limits_.max_anonymous_message_bytes);
    // A snapshot goes out as one frame in one system call; by default it would be cut into
    // frames of 4 KiB, each written separately.
    ws_.auto_fragment(false);
    co_await ws_.async_accept(request, asio::use_awaitable);
    accepted_ = true;
    write_next();
    beast::flat_buffer buffer;
    while (!closed_) {
      co_await ws_.async_read(buffer, asio::use_awaitable);
      const auto data = buffer.data();
      std::string_view text(static_cast<const char*>(data.data()), data.size());
      handle(text);
      buffer.consume(buffer.size());
    }
  }

  // Writes the queued messages one after the other; one write is in flight at most. Once the
  // queue is empty, a refused connection is closed.
  void write_next() {
    if (writing_ || closed_ || !accepted_) return;
    if (queue_.empty()) {
      if (refused_) close_refused();
      return;
    }
    writing_ = true;
    in_flight_ = std::move(queue_.front());
    queue_.pop_front();
    queued_bytes_ -= in_flight_.size();
    const std::array<asio::const_buffer, 2> buffers{
        asio::buffer(in_flight_.head),
        in_flight_.body ? asio::buffer(*in_flight_.body) : asio::const_buffer()};
    ws_.text(true);
    ws_.async_write(buffers,
                    [self = shared_from_this()](boost::system::error_code error, std::size_t) {
                      self->writing_ = false;
                      self->in_flight_ = {};
                      if (error) {
                        spdlog::debug("listen connection write failed: {}", error.message());
                        return self->finish();
                      }
                      self->write_next();
                    });
  }

  // Sends the close frame of a connection refused after its last message went out.
  void close_refused() {
    writing_ = true;
    ws_.async_close(websocket::close_code::try_again_later,
                    [self = shared_from_this()](boost::system::error_code) { self->finish(); });
  }

  void finish() {
    if (closed_) return;
    closed_ = true;
    metrics::server_metrics().websocket_connections().add(-1);
    queue_.clear();
    forget_token();
    set_account(std::nullopt);
    hub_.drop_session(id_);
    boost::system::error_code ignored;
    ws_.next_layer().close(ignored);
    // Closed: its place is free now, not once the last handler holding the session has run.
    slot_ = {};
  }

  void enqueue(Outgoing message) {
    if (closed_) return;
    if (queue_.size() >= limits_.max_queued_messages ||
        queued_bytes_ + message.size() > limits_.max_queued_bytes) {
      // A slow reader must not hold up the others: forget everything and let it start over.
      queue_.clear();
      queued_bytes_ = 0;
      open_targets_.clear();
      hub_.drop_session(id_);
      hub_.set_caller(id_, caller_);
      message = Outgoing{R"({"type":"resubscribe","reason":"overflow"})", nullptr};
    }
    queued_bytes_ += message.size();
    queue_.push_back(std::move(message));
    write_next();
  }

  void reply(std::string text) { enqueue(Outgoing{std::move(text), nullptr}); }

  void handle(std::string_view text) {
    if (refused_) return;
    auto message = read_client_message(text);
    switch (message.kind) {
      case ClientMessage::Kind::kInvalid:
        return reply(error_message(message.error, std::nullopt));
      case ClientMessage::Kind::kPing:
        return reply(R"({"type":"pong"})");
      case ClientMessage::Kind::kAuth:
        return authenticate(message.token);
      case ClientMessage::Kind::kRenew:
        return renew(message.token);
      case ClientMessage::Kind::kListen:
        return listen(std::move(message));
      case ClientMessage::Kind::kUnlisten:
        if (open_targets_.erase(message.target_id) > 0) hub_.unlisten(id_, message.target_id);
        return;
    }
  }

  // Counts the connection for `uid` (none: for nobody); false when that account has the most
  // connections allowed.
  bool set_account(const std::optional<std::string>& uid) {
    if (uid == account_) return true;
    if (uid && !accounts_.add(*uid)) return false;
    if (account_) accounts_.remove(*account_);
    account_ = uid;
    return true;
  }

  void authenticate(const std::optional<std::string>& token) {
    std::optional<auth::Caller> caller;
    if (token) caller = access_.verifier.verify(*token);
    if (!set_account(caller ? std::optional<std::string>(caller->uid) : std::nullopt)) {
      // Refused and closed: the client reconnects later, when one of the others has closed.
      refused_ = true;
      return reply(
          error_message({Code::kResourceExhausted,
                         "Trop de connexions en direct pour ce compte (" +
                             std::to_string(accounts_.max_per_account()) +
                             " au plus) : fermez un onglet ou une fenêtre de l'application."},
                        std::nullopt));
    }
    ws_.read_message_max(caller ? limits_.max_message_bytes : limits_.max_anonymous_message_bytes);
    caller_ = caller;
    hub_.set_caller(id_, caller);
    if (!caller) {
      forget_token();
      return reply(
          error_message({Code::kUnauthenticated, "Session expirée ou invalide."}, std::nullopt));
    }
    adopt_token(*token);
    nlohmann::json answer{{"type", "auth"}, {"ok", true}, {"uid", caller->uid}};
    reply(answer.dump());
  }

  // A newer token of the same account: the session goes on until the new expiry, its targets
  // untouched unless the claims changed.
  void renew(const std::optional<std::string>& token) {
    if (!token) {
      return reply(error_message(invalid_argument("token attendu."), std::nullopt));
    }
    if (!caller_) {
      return reply(error_message(
          {Code::kFailedPrecondition, "Connexion anonyme : envoyez d'abord auth."}, std::nullopt));
    }
    auto caller = access_.verifier.verify(*token);
    if (!caller) {
      return reply(
          error_message({Code::kUnauthenticated, "Jeton expiré ou invalide."}, std::nullopt));
    }
    if (caller->uid != caller_->uid) {
      return reply(error_message(invalid_argument("renew garde le même compte ; auth en change."),
                                 std::nullopt));
    }
    const bool same_rights = auth::access_key(*caller) == auth::access_key(*caller_);
    caller_ = std::move(caller);
    if (!same_rights) hub_.set_caller(id_, caller_);
    adopt_token(*token);
    reply(nlohmann::json{{"type", "renew"}, {"ok", true}, {"expiresAt", token_expires_at_}}.dump());
  }

  // Binds the session to the caller's token: it ends when the token expires, and is checked
  // again whenever the account's access changes.
  void adopt_token(std::string token) {
    const bool same_account = !token_.empty() && access_subscription_uid_ == caller_->uid;
    token_ = std::move(token);
    token_expires_at_ = caller_->claims.value("exp", std::int64_t{0});
    if (!same_account) {
      access_subscription_uid_ = caller_->uid;
      access_subscription_ = access_.signals.subscribe(caller_->uid, [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
          asio::post(self->io_, [weak] {
            if (auto session = weak.lock()) session->check_access();
          });
        }
      });
    }
    arm_expiry();
  }

  void forget_token() {
    token_.clear();
    token_expires_at_ = 0;
    access_subscription_.reset();
    access_subscription_uid_.clear();
    expiry_timer_.cancel();
  }

  void arm_expiry() {
    const auto left = std::max<std::int64_t>(0, token_expires_at_ - epoch_seconds());
    expiry_timer_.expires_after(std::chrono::seconds(left));
    expiry_timer_.async_wait([weak = weak_from_this()](boost::system::error_code error) {
      if (error) return;  // renewed or closed meanwhile
      if (auto self = weak.lock()) self->check_access();
    });
  }

  void check_access() {
    if (closed_ || !caller_) return;
    if (epoch_seconds() >= token_expires_at_) return end_session("expired");
    if (!access_.verifier.verify(token_)) return end_session("revoked");
  }

  // The token expired or was revoked: every target stops, and the connection is anonymous until
  // the client signs it in again (docs/protocol.md §7).
  void end_session(const std::string& reason) {
    forget_token();
    caller_.reset();
    set_account(std::nullopt);
    ws_.read_message_max(limits_.max_anonymous_message_bytes);
    open_targets_.clear();
    hub_.drop_session(id_);
    // Snapshots still queued for the stopped targets are not sent.
    std::erase_if(queue_, [this](const Outgoing& message) {
      if (message.target_id == 0) return false;
      queued_bytes_ -= message.size();
      return true;
    });
    Status status(Code::kUnauthenticated, reason == "expired"
                                              ? "Session expirée : renouvelez le jeton."
                                              : "Accès révoqué : reconnectez-vous.");
    status.details()["reason"] = reason;
    reply(error_message(status, std::nullopt));
  }

  void listen(ClientMessage message) {
    const auto target_id = message.target_id;
    if (open_targets_.contains(target_id)) {
      // Without the target id: the open target with that id goes on.
      return reply(
          error_message(invalid_argument("Identifiant de cible déjà ouvert."), std::nullopt));
    }
    if (!message.target) return reply(error_message(message.error, target_id));
    if (open_targets_.size() >= limits_.max_targets) {
      return reply(error_message(
          {Code::kResourceExhausted, "Trop d'écoutes ouvertes sur cette connexion (" +
                                         std::to_string(limits_.max_targets) + " au plus)."},
          target_id));
    }
    open_targets_.insert(target_id);
    hub_.listen(id_, weak_from_this(), target_id, std::move(*message.target));
  }

  asio::io_context& io_;
  // A plain socket underneath: the WebSocket layer keeps its own timeouts.
  websocket::stream<asio::ip::tcp::socket> ws_;
  ConnectionSlot slot_;
  realtime::ListenHubPool& hub_;
  std::shared_ptr<ListenCourier> courier_;
  ListenAccess access_;
  ListenAccounts& accounts_;
  ListenLimits limits_;
  const realtime::ListenHubPool::SessionId id_;

  std::optional<auth::Caller> caller_;
  std::string token_;  // the caller's ID token; empty when anonymous
  std::int64_t token_expires_at_ = 0;
  asio::steady_timer expiry_timer_;
  auth::AccessSignals::Subscription access_subscription_;
  std::string access_subscription_uid_;
  std::optional<std::string> account_;  // the uid this connection is counted for
  bool refused_ = false;                // over its account's cap: closed once its answer is out
  std::deque<Outgoing> queue_;
  Outgoing in_flight_;  // kept alive until its write completes
  bool writing_ = false;
  bool accepted_ = false;
  std::size_t queued_bytes_ = 0;
  std::set<std::int64_t> open_targets_;
  bool closed_ = false;
};

}  // namespace

void start_listen_session(asio::io_context& io, asio::ip::tcp::socket socket, http::Request request,
                          ConnectionSlot slot, realtime::ListenHubPool& hub, ListenAccess access,
                          ListenAccounts& accounts, std::shared_ptr<ListenCourier> courier,
                          ListenLimits limits) {
  auto session = std::make_shared<ListenSession>(io, std::move(socket), std::move(slot), hub,
                                                 access, accounts, std::move(courier), limits);
  session->start(std::move(request));
}

}  // namespace quorvel::net
