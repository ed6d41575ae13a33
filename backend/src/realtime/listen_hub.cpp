/*
 * Public calls and store commits become tasks in one locked queue, and the hub thread runs them
 * one at a time, so the target and session maps need no lock. A subscription joins the target with
 * the same key, or creates and evaluates one, and gets a first snapshot. A commit patches the
 * cached documents of the targets it touches, or has them queried again, before subscribers get
 * what their caller may see. A refusal ends the subscription with an error, and a target goes with
 * its last subscriber.
 */
#include "realtime/listen_hub.h"
#include "metrics/server_metrics.h"
#include "store/value_codec.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <set>

namespace quorvel::realtime {

namespace {

constexpr std::size_t kMaxTargetsPerSession = 1000;

// Leaves the JSON object open: head_for(7) stops after "targetId":7 and a comma, and the shared
// body supplies the remaining fields and the closing brace. Only this part differs between
// subscribers with the same view.
std::string head_for(std::int64_t target_id) {
  return R"({"type":"snapshot","targetId":)" + std::to_string(target_id) + ",";
}

std::shared_ptr<const std::string> document_body(const store::Document& document) {
  std::string body = R"("document":)";
  store::encode_document(document, body);
  body += R"(,"readTime":)" + store::encode_read_time() + "}";
  return std::make_shared<const std::string>(std::move(body));
}

std::shared_ptr<const std::string> documents_body(const std::vector<store::Document>& documents) {
  std::string body = R"("documents":[)";
  for (std::size_t i = 0; i < documents.size(); ++i) {
    if (i > 0) body += ',';
    store::encode_document(documents[i], body);
  }
  body += R"(],"readTime":)" + store::encode_read_time() + "}";
  return std::make_shared<const std::string>(std::move(body));
}

// Documents are joined in result order, one path@version per line, so the text changes when a
// document enters, leaves, moves or gets a new version.
std::string fingerprint_of(const std::vector<store::Document>& documents) {
  std::string text;
  for (const auto& d : documents) {
    text += d.path;
    text += '@';
    text += std::to_string(d.version);
    text += '\n';
  }
  return text;
}

}  // namespace

std::string target_key(const TargetSpec& spec) {
  if (const auto* path = std::get_if<store::ResourcePath>(&spec.what)) return "d:" + path->text;
  return "q:" + std::get<store::Query>(spec.what).canonical();
}

// thread_ is the last member declared, so the mutex, queue and maps are built before run() can
// touch them. Moving it up in the class would break that.
ListenHub::ListenHub(store::Store& store, const rules::AccessRules& rules)
    : store_(store), rules_(rules), thread_([this] { run(); }) {}

// Tasks still queued are dropped, because run() checks stopping_ first. The maps are read without
// a lock only once join() has returned, and the gauges give back what this hub still held.
ListenHub::~ListenHub() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    ready_.notify_one();
  }
  thread_.join();
  std::size_t subscriptions = 0;
  for (const auto& [key, target] : targets_) subscriptions += target->subscribers.size();
  auto& gauges = metrics::server_metrics();
  gauges.listen_targets().add(-static_cast<std::int64_t>(targets_.size()));
  gauges.listen_subscriptions().add(-static_cast<std::int64_t>(subscriptions));
}

// The observer only queues, so the thread calling it does not wait for evaluation. The captured
// shared_ptr keeps the changes alive until the task runs.
void ListenHub::attach() {
  store_.add_observer([this](const std::shared_ptr<const store::CommittedChanges>& changes) {
    post([this, changes] { on_commit(changes); });
  });
}

void ListenHub::post(Task task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  ready_.notify_one();
}

void ListenHub::run() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (stopping_) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    try {
      task();
    } catch (const std::exception& e) {
      spdlog::error("live query task failed: {}", e.what());
    }
  }
}

// Relies on the queue being first in, first out: when the marker task runs, those queued before it
// are done. Called on the hub thread it would block forever, as that thread has to run the marker.
void ListenHub::flush() {
  std::promise<void> done;
  auto future = done.get_future();
  post([&done] { done.set_value(); });
  future.wait();
}

void ListenHub::listen(SessionId session, std::weak_ptr<Sink> sink, std::int64_t target_id,
                       TargetSpec spec) {
  post([this, session, sink = std::move(sink), target_id, spec = std::move(spec)]() mutable {
    subscribe(session, std::move(sink), target_id, std::move(spec));
  });
}

void ListenHub::unlisten(SessionId session, std::int64_t target_id) {
  post([this, session, target_id] { remove(session, target_id); });
}

void ListenHub::set_caller(SessionId session, std::optional<auth::Caller> caller) {
  post([this, session, caller = std::move(caller)]() mutable {
    auto& state = sessions_[session];
    // The key has to be taken before the next line moves caller away. Sessions with equal keys
    // share one view in fan_out.
    state.caller_key = caller ? auth::access_key(*caller) : std::string();
    state.caller = std::move(caller);
    reevaluate(session);
  });
}

void ListenHub::recheck_organisation(std::string org_id) {
  post([this, org_id = std::move(org_id)] {
    std::vector<SessionId> members;
    for (const auto& [session, state] : sessions_) {
      if (state.caller && state.caller->org_id == org_id) members.push_back(session);
    }
    for (const SessionId session : members) reevaluate(session);
  });
}

// Rebuilds the views from the cached documents without calling evaluate. Both copies are needed,
// and the break too: a refusal makes remove() erase from the session's targets and the subscriber
// list, and may destroy the target.
void ListenHub::reevaluate(SessionId session) {
  const auto open = sessions_[session].targets;
  for (const auto& [target_id, key] : open) {
    auto it = targets_.find(key);
    if (it == targets_.end()) continue;
    Target& target = *it->second;
    for (const auto& subscription : target.subscribers) {
      if (subscription.session == session && subscription.target_id == target_id) {
        const Subscription copy = subscription;
        send_to(target, copy);
        break;
      }
    }
  }
}

void ListenHub::drop_session(SessionId session) {
  post([this, session] {
    auto it = sessions_.find(session);
    if (it == sessions_.end()) return;
    const auto open = it->second.targets;
    for (const auto& [target_id, key] : open) remove(session, target_id);
    sessions_.erase(session);
  });
}

void ListenHub::send_error(const Subscription& subscription, const Status& status) {
  auto sink = subscription.sink.lock();
  if (!sink) return;
  Outgoing message;
  message.head = R"({"type":"error","targetId":)" + std::to_string(subscription.target_id) +
                 R"(,"error":)" + status.to_json()["error"].dump() + "}";
  message.target_id = subscription.target_id;
  message.closes_target = true;
  sink->deliver(std::move(message));
}

// A failed read returns before anything in the target changes, so its previous documents, body and
// sequence still belong together. A document target ends up with exactly one entry, which view_for
// relies on when it takes front().
Status ListenHub::evaluate(Target& target) {
  if (const auto* path = std::get_if<store::ResourcePath>(&target.spec.what)) {
    auto document = store_.get(path->text);
    if (!document.ok()) return document.status();
    target.documents = {std::move(*document)};
  } else {
    auto documents = store_.query(std::get<store::Query>(target.spec.what));
    if (!documents.ok()) return documents.status();
    target.documents = std::move(*documents);
  }
  target.fingerprint = fingerprint_of(target.documents);
  target.body.reset();
  // A read that saw version V saw every commit up to V (commits are serialised).
  target.reflects_through = 0;
  // Documents at versions 7 and 12 give 12, so on_commit skips queued notices up to sequence 12.
  // An empty result leaves 0.
  for (const auto& document : target.documents) {
    target.reflects_through = std::max(target.reflects_through, document.version);
  }
  return Status::Ok();
}

void ListenHub::subscribe(SessionId session, std::weak_ptr<Sink> sink, std::int64_t target_id,
                          TargetSpec spec) {
  auto& state = sessions_[session];
  const Subscription subscription{session, target_id, std::move(sink)};
  // The id already belongs to an open target, so this error leaves closes_target false and the
  // existing subscription goes on. send_error would announce it as closed.
  if (state.targets.contains(target_id)) {
    auto s = subscription.sink.lock();
    if (s) {
      Outgoing message;
      message.head =
          R"({"type":"error","targetId":)" + std::to_string(target_id) + R"(,"error":)" +
          invalid_argument("Identifiant de cible déjà ouvert.").to_json()["error"].dump() + "}";
      s->deliver(std::move(message));
    }
    return;
  }
  if (state.targets.size() >= kMaxTargetsPerSession) {
    send_error(subscription,
               {Code::kResourceExhausted, "Trop d'écoutes ouvertes sur cette connexion."});
    return;
  }
  const std::string key = target_key(spec);
  std::string collection;
  if (const auto* query = std::get_if<store::Query>(&spec.what)) {
    // A query can be judged before it is run, so a refused one creates no target. A document
    // target is judged in view_for, once its document is loaded.
    if (auto verdict = rules_.can_query(state.caller, *query); !verdict.ok()) {
      send_error(subscription, verdict);
      return;
    }
    collection = query->collection.text;
  }
  auto it = targets_.find(key);
  if (it == targets_.end()) {
    auto target = std::make_unique<Target>();
    target->spec = std::move(spec);
    target->key = key;
    // Evaluated before it enters any map, so on failure the unique_ptr frees it and nothing has to
    // be undone.
    if (auto status = evaluate(*target); !status.ok()) {
      send_error(subscription, status);
      return;
    }
    if (collection.empty()) {
      by_document_[std::get<store::ResourcePath>(target->spec.what).text] = target.get();
    } else {
      queries_.add(std::get<store::Query>(target->spec.what), target.get());
    }
    it = targets_.emplace(key, std::move(target)).first;
    metrics::server_metrics().listen_targets().add(1);
  }
  // The subscription is fully registered before the first send: a refusal there calls remove(),
  // which finds the target through state.targets and deletes it if nobody else listens.
  it->second->subscribers.push_back(subscription);
  metrics::server_metrics().listen_subscriptions().add(1);
  state.targets[target_id] = key;
  send_to(*it->second, subscription);
}

// Unknown sessions and ids are ignored, so a repeated call has no effect. References to the target
// may dangle afterwards, because it is freed with its last subscriber.
void ListenHub::remove(SessionId session, std::int64_t target_id) {
  auto state = sessions_.find(session);
  if (state == sessions_.end()) return;
  auto open = state->second.targets.find(target_id);
  if (open == state->second.targets.end()) return;
  const std::string key = open->second;
  state->second.targets.erase(open);
  auto it = targets_.find(key);
  if (it == targets_.end()) return;
  Target& target = *it->second;
  const auto removed = std::erase_if(target.subscribers, [&](const Subscription& s) {
    return s.session == session && s.target_id == target_id;
  });
  metrics::server_metrics().listen_subscriptions().add(-static_cast<std::int64_t>(removed));
  if (!target.subscribers.empty()) return;
  // The indexes hold raw pointers to the target and are keyed from its spec, so they are cleaned
  // before targets_ frees it.
  if (const auto* path = std::get_if<store::ResourcePath>(&target.spec.what)) {
    by_document_.erase(path->text);
  } else {
    queries_.remove(std::get<store::Query>(target.spec.what), &target);
  }
  targets_.erase(it);
  metrics::server_metrics().listen_targets().add(-1);
}

ListenHub::View ListenHub::view_for(Target& target, const std::optional<auth::Caller>& caller) {
  View view;
  if (std::holds_alternative<store::ResourcePath>(target.spec.what)) {
    const auto& document = target.documents.front();
    if (auto verdict = rules_.can_read(caller, document); !verdict.ok()) {
      verdict.details()["path"] = document.path;
      view.refusal = std::move(verdict);
      return view;
    }
    if (!target.body) target.body = document_body(document);
    view.body = target.body;
    return view;
  }
  const auto& query = std::get<store::Query>(target.spec.what);
  if (auto verdict = rules_.can_query(caller, query); !verdict.ok()) {
    view.refusal = std::move(verdict);
    return view;
  }
  // One hidden document is enough to give up the shared body. With a limit of 3 and one of the
  // three cached documents hidden, filtering the cache would send 2, though a visible third may
  // lie further on.
  bool all_visible = true;
  for (const auto& document : target.documents) {
    all_visible = all_visible && rules_.can_see(caller, document);
  }
  if (all_visible) {
    if (!target.body) target.body = documents_body(target.documents);
    view.body = target.body;
    return view;
  }
  // This caller may not see everything: evaluate the query for them alone, so that the limit
  // counts only what they see.
  auto own =
      store_.query(query, [&](const store::Document& d) { return rules_.can_see(caller, d); });
  if (!own.ok()) {
    view.refusal = own.status();
    return view;
  }
  view.body = documents_body(*own);
  return view;
}

void ListenHub::send_to(Target& target, const Subscription& subscription) {
  send_view(subscription, view_for(target, sessions_[subscription.session].caller));
}

void ListenHub::send_view(const Subscription& subscription, const View& view) {
  // The error goes out first, then remove() may destroy the target, so callers must not touch it
  // again without checking that it still exists.
  if (!view.refusal.ok()) {
    send_error(subscription, view.refusal);
    remove(subscription.session, subscription.target_id);
    return;
  }
  auto sink = subscription.sink.lock();
  if (!sink) return;
  Outgoing message;
  message.head = head_for(subscription.target_id);
  message.target_id = subscription.target_id;
  message.body = view.body;
  sink->deliver(std::move(message));
}

// Takes the old version out, puts the new one in if it still belongs, then trims to the limit.
// Take limit 3 and sort values 10, 20, 30. Changing 20 to 25 gives 10, 25, 30; a new 15 pushes 30
// out; a new 40 changes nothing; changing 20 to 40 needs the query, since an uncached 35 may come
// first.
ListenHub::Effect ListenHub::apply_change(Target& target, const store::Change& change) {
  const auto& query = std::get<store::Query>(target.spec.what);
  auto& documents = target.documents;
  // Measured before the erase below; afterwards a full window would look as if it had room.
  const bool was_full = query.limit && documents.size() >= *query.limit;
  const auto old = std::find_if(documents.begin(), documents.end(), [&](const store::Document& d) {
    return d.path == change.before.path;
  });
  const bool removed = old != documents.end();
  if (removed) documents.erase(old);
  bool inserted = false;
  bool needs_query = false;
  const auto& after = change.after;
  // A document that no longer matches, or fails the cursor test, is treated like a deleted one: it
  // is only taken out.
  if (after.exists && store::matches(query, after.view()) &&
      store::after_cursor(query, after.view())) {
    const auto order = query.effective_order();
    const auto place =
        std::upper_bound(documents.begin(), documents.end(), after,
                         [&order](const store::Document& a, const store::Document& b) {
                           return store::compare_in_order(order, a.view(), b.view()) < 0;
                         });
    if (!was_full || place != documents.end()) {
      documents.insert(place, after);
      inserted = true;
    } else if (removed) {
      // Last of a full window: whether it or a document beyond the window comes next is unknown.
      needs_query = true;
    }
  }
  // A full window lost a document: the next one beyond it is not cached.
  if (removed && was_full && documents.size() < *query.limit) needs_query = true;
  if (query.limit && documents.size() > *query.limit) documents.resize(*query.limit);
  if (needs_query) return Effect::kNeedsQuery;
  return removed || inserted ? Effect::kUpdated : Effect::kNone;
}

// Works on a copy because each remove() erases from target.subscribers, and the last one destroys
// the target.
void ListenHub::fail_target(Target& target, const Status& status) {
  const auto subscribers = target.subscribers;
  for (const auto& s : subscribers) {
    send_error(s, status);
    remove(s.session, s.target_id);
  }
}

void ListenHub::fan_out(Target& target) {
  // Both are copies, since a refusal during the loop edits the subscriber list and can free the
  // target along with its key.
  const std::string key = target.key;
  const auto subscribers = target.subscribers;
  // Subscribers signed in as the same caller see the same thing: the rules run once per caller.
  std::unordered_map<std::string, View> views;
  for (const auto& subscription : subscribers) {
    if (!targets_.contains(key)) break;  // the last subscriber was refused and removed
    const Session& session = sessions_[subscription.session];
    auto [view, fresh] = views.try_emplace(session.caller_key);
    if (fresh) view->second = view_for(target, session.caller);
    send_view(subscription, view->second);
  }
}

void ListenHub::refresh_all() {
  std::vector<std::string> keys;
  keys.reserve(targets_.size());
  for (const auto& [key, target] : targets_) keys.push_back(key);
  for (const auto& key : keys) {
    auto it = targets_.find(key);
    if (it == targets_.end()) continue;
    Target& target = *it->second;
    const std::string before = target.fingerprint;
    if (auto status = evaluate(target); !status.ok()) {
      fail_target(target, status);
      continue;
    }
    if (target.fingerprint != before) fan_out(target);
  }
}

// Applies the whole commit to the caches first and sends afterwards, so a target touched by
// several changes gets one snapshot. affected holds each target once; stale marks those whose
// cache can no longer be patched.
void ListenHub::on_commit(const std::shared_ptr<const store::CommittedChanges>& changes) {
  if (changes->external) return refresh_all();
  std::vector<Target*> affected;
  std::set<Target*> seen;
  std::set<Target*> stale;
  for (const auto& change : changes->changes) {
    const auto& path = change.after.path;
    if (auto it = by_document_.find(path);
        it != by_document_.end() && changes->sequence > it->second->reflects_through) {
      it->second->documents = {change.after};
      if (seen.insert(it->second).second) affected.push_back(it->second);
    }
    const auto slash = path.rfind('/');
    const std::string collection = path.substr(0, slash);
    queries_.for_change(collection, change, [&](Target* target) {
      if (stale.contains(target)) return;  // evaluated again below anyway
      if (changes->sequence <= target->reflects_through) return;
      const Effect effect = apply_change(*target, change);
      if (effect == Effect::kNone) return;
      if (effect == Effect::kNeedsQuery) stale.insert(target);
      if (seen.insert(target).second) affected.push_back(target);
    });
  }
  // These raw pointers stay valid through the loop because fail_target and fan_out remove
  // subscriptions of the target they are given and of no other.
  for (Target* target : affected) {
    const std::string before = target->fingerprint;
    if (stale.contains(target)) {
      if (auto status = evaluate(*target); !status.ok()) {
        fail_target(*target, status);
        continue;
      }
    } else {
      target->fingerprint = fingerprint_of(target->documents);
      target->body.reset();
      // Set only after the loop over the changes: raised earlier, it would make the sequence check
      // skip the remaining changes of this same commit.
      target->reflects_through = changes->sequence;
    }
    const bool is_document = std::holds_alternative<store::ResourcePath>(target->spec.what);
    // A query can come back the same, for example when a document added by one change is removed
    // by another in the same commit. A document target is sent regardless.
    if (!is_document && target->fingerprint == before) continue;
    fan_out(*target);
  }
}

}  // namespace quorvel::realtime
