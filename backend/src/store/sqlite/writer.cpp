// The SQLite engine's writer thread: queued commits applied in groups, one transaction and one
// fsync per group, each commit in a savepoint of its own; commits of other processes noticed.
#include "common/clock.h"
#include "store/commit_checks.h"
#include "store/sqlite/document_keys.h"
#include "store/sqlite/outbox.h"
#include "store/sqlite/sqlite_store.h"
#include "store/value_codec.h"

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

namespace quorvel::store::sqlite {

namespace {

// Bounds the commits in one transaction: 2500 waiting requests go out as groups of 1024, 1024 and
// 452. Outbox updates are not counted.
constexpr std::size_t kMaxGroup = 1024;
// How often the writer looks for commits of other processes when it has nothing to do.
constexpr auto kExternalPollInterval = std::chrono::milliseconds(200);

}  // namespace

// Commit times strictly increase even when the clock stands still or is set back: with 1005 as the
// last time and a clock at 1000, the result is 1006.
Timestamp SqliteStore::next_commit_time() {
  last_commit_micros_ = std::max(epoch_micros(), last_commit_micros_ + 1);
  return Timestamp::from_micros(last_commit_micros_);
}

void SqliteStore::write_loop() {
  for (;;) {
    std::vector<Pending> group;
    std::vector<OutboxUpdate> updates;
    {
      std::unique_lock lock(queue_mutex_);
      // Ends early when there is work or a stop request. Otherwise it times out, so that the check
      // for other processes' commits below still runs on an idle store.
      queue_ready_.wait_for(lock, kExternalPollInterval, [this] {
        return stopping_ || !queue_.empty() || !outbox_updates_.empty();
      });
      // Stopping alone does not end the loop: what was queued before is still committed, over
      // several rounds if needed.
      if (queue_.empty() && outbox_updates_.empty() && stopping_) return;
      while (!queue_.empty() && group.size() < kMaxGroup) {
        group.push_back(std::move(queue_.front()));
        queue_.pop_front();
      }
      updates.swap(outbox_updates_);
    }
    // The queue lock is released by now, so requests keep arriving during the database work, and
    // observers and callbacks can queue commits themselves.
    notice_external_commits();
    if (!group.empty() || !updates.empty()) run_group(group, updates);
  }
}

std::int64_t SqliteStore::data_version() {
  auto statement = writer_db_->prepare("PRAGMA data_version");
  statement.step();
  const auto version = statement.integer(0);
  // A statement left on its row would keep a read transaction open on the writer's connection.
  statement.reset();
  return version;
}

// Both counters start from 0, so a new file with an empty table changes nothing. If this process
// knows sequence 41 and the file says 45, it continues from 45 and returns true. The commit time
// is raised even when the sequence has not moved.
bool SqliteStore::catch_up_with_other_writers() {
  std::int64_t sequence = 0;
  std::int64_t commit_micros = 0;
  auto meta = writer_db_->prepare("SELECT key, value FROM store_meta");
  while (meta.step()) {
    if (meta.text_view(0) == "sequence") sequence = meta.integer(1);
    if (meta.text_view(0) == "commit_time") commit_micros = meta.integer(1);
  }
  meta.reset();
  last_commit_micros_ = std::max(last_commit_micros_, commit_micros);
  if (sequence <= last_sequence_) return false;
  last_sequence_ = sequence;
  cache_.clear();  // another process changed documents
  return true;
}

void SqliteStore::notice_external_commits() {
  try {
    const auto version = data_version();
    if (version == seen_data_version_) return;
    seen_data_version_ = version;
    // A new data version without a higher sequence is not reported: no commit was numbered beyond
    // those already known.
    if (catch_up_with_other_writers()) notify_external();
  } catch (const quorvel::sqlite::Error& e) {
    spdlog::warn("cannot check for commits of other processes: {}", e.what());
  }
}

// Carries no list of changes, just the sequence, the time and the external flag. One call may
// stand for several commits of other processes.
void SqliteStore::notify_external() {
  auto changes = std::make_shared<CommittedChanges>();
  changes->sequence = last_sequence_;
  changes->commit_time = Timestamp::from_micros(last_commit_micros_);
  changes->external = true;
  for (const auto& observer : observers_snapshot()) observer(changes);
}

// Runs commits and outbox updates in one transaction, then answers everyone. A commit rejected by
// its checks fails alone, inside its savepoint; a database error fails the whole group. Promises,
// observers and callbacks wait until the transaction has ended, so nobody hears of a commit that
// is then rolled back.
void SqliteStore::run_group(std::vector<Pending>& group, std::vector<OutboxUpdate>& updates) {
  std::vector<Outcome> outcomes(group.size());
  auto saved_sequence = last_sequence_;
  Status failure;
  bool external = false;
  // Flushed to the disk at COMMIT unless every commit of the group may be lost in a power cut.
  const bool flush =
      !updates.empty() || std::any_of(group.begin(), group.end(),
                                      [](const Pending& p) { return !p.request.rebuildable; });
  try {
    // Must come before BEGIN, as SQLite refuses to change the synchronous setting inside a
    // transaction.
    set_flushing(flush);
    // IMMEDIATE takes the write lock at once, so no other process can advance the sequence between
    // the read below and COMMIT.
    writer_db_->exec("BEGIN IMMEDIATE");
    // Another process may have committed since this one last looked: continue its sequence.
    external = catch_up_with_other_writers();
    // Saved again after catching up: a rollback must return to the sequence in the file, not to
    // the older one this process knew.
    saved_sequence = last_sequence_;
    keyed_fields_ = read_keyed_fields(*writer_db_);
    for (std::size_t i = 0; i < group.size(); ++i) outcomes[i] = apply(group[i].request);
    for (const auto& update : updates)
      finish_outbox_event(*writer_db_, update.id, update.succeeded);
    // Written in the same transaction as the documents, so the stored counters and the rows move
    // together or not at all.
    auto meta = writer_db_->prepare(
        "INSERT INTO store_meta (key, value) VALUES ('sequence', ?1), ('commit_time', ?2) "
        "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    meta.bind(1, last_sequence_).bind(2, last_commit_micros_);
    meta.step();
    writer_db_->exec("COMMIT");
  } catch (const quorvel::sqlite::Error& e) {
    spdlog::error("commit failed: {}", e.what());
    try {
      writer_db_->exec("ROLLBACK");
    } catch (const quorvel::sqlite::Error&) {
    }
    last_sequence_ = saved_sequence;
    // The cache may hold documents written by the transaction that was just undone.
    cache_.clear();
    failure = Status(Code::kUnavailable, "Écriture impossible pour le moment, réessayez.");
  }
  for (const auto& update : updates) update.promise->set_value(failure);
  // Sent even when the group failed: the sequence has already been taken over, so the next poll
  // would find nothing new to report.
  if (external) notify_external();
  const std::vector<Observer> observers = observers_snapshot();
  for (std::size_t i = 0; i < group.size(); ++i) {
    if (!failure.ok()) {
      group[i].done(failure);
      continue;
    }
    // Observers first: once a client has its answer, listeners already have the change queued.
    if (outcomes[i].changes) {
      for (const auto& observer : observers) observer(outcomes[i].changes);
    }
    group[i].done(std::move(outcomes[i].result));
  }
}

void SqliteStore::set_flushing(bool flush) {
  if (flush == flushing_) return;
  // Throws when it cannot: the group then fails rather than commit unflushed.
  writer_db_->exec(flush ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
  flushing_ = flush;
}

// The sequence and time are taken before the checks, and a rejected commit gives both back. If the
// last sequence is 10 and a commit is rejected as 11, the next one gets 11, so rejections leave no
// gap.
SqliteStore::Outcome SqliteStore::apply(const CommitRequest& request) {
  writer_db_->exec("SAVEPOINT one_commit");
  cache_.begin_commit();
  Outcome outcome;
  auto changes = std::make_shared<CommittedChanges>();
  CommitResult result;
  const auto saved_time = last_commit_micros_;
  result.commit_time = next_commit_time();
  result.sequence = ++last_sequence_;
  changes->sequence = result.sequence;
  changes->commit_time = result.commit_time;
  WriterReadView view(*writer_db_, cache_, undecodable_);
  TriggerMatcher matcher;
  {
    std::lock_guard lock(observers_mutex_);
    // Copied under the lock and called without it; one commit uses the same matcher for all its
    // writes, even if it is replaced meanwhile.
    matcher = matcher_;
  }

  Status status = check_commit(request, [this](std::string_view path) {
    return read_cached(*writer_db_, cache_, path, undecodable_);
  });
  // Stops at the first write that fails. Its position is added to the error details unless an
  // index is already there.
  for (std::size_t i = 0; status.ok() && i < request.writes.size(); ++i) {
    status = apply_write_row(request.writes[i], request, result, *changes, view, matcher);
    if (!status.ok() && !status.details().contains("index")) {
      status.details()["index"] = i;
    }
  }
  if (!status.ok()) {
    // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE must follow to
    // remove it. Earlier commits of the group are untouched.
    writer_db_->exec("ROLLBACK TO one_commit");
    writer_db_->exec("RELEASE one_commit");
    cache_.rollback_commit();
    --last_sequence_;
    last_commit_micros_ = saved_time;
    outcome.result = std::move(status);
    return outcome;
  }
  // This merges the commit into the group's transaction; it becomes permanent at the group's
  // COMMIT.
  writer_db_->exec("RELEASE one_commit");
  outcome.result = std::move(result);
  outcome.changes = std::move(changes);
  return outcome;
}

Status SqliteStore::apply_write_row(const Write& write, const CommitRequest& request,
                                    CommitResult& result, CommittedChanges& changes,
                                    WriterReadView& view, const TriggerMatcher& matcher) {
  // Sees earlier writes of the same commit and group, since each one puts its result in the cache.
  auto current = read_cached(*writer_db_, cache_, write.path.text, undecodable_);
  if (!current.ok()) return current.status();
  // Computed now because the document is moved into check_write next.
  const FieldKeys keys_before =
      index_keys(current->exists ? current->data.get() : nullptr, keyed_fields_);
  auto checked = check_write(write, std::move(*current), request, result, view);
  if (!checked.ok()) return checked.status();
  Change& change = checked->change;
  const std::string& encoded = checked->encoded_after;
  const auto collection = std::string(write.path.collection());
  const auto id = std::string(write.path.id());
  if (change.after.exists) {
    // On conflict create_time is not in the update list, so an existing row keeps the one it was
    // created with.
    auto statement = writer_db_->prepare(
        "INSERT INTO documents (collection, id, data, create_time, update_time, version) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (collection, id) DO UPDATE SET "
        "data = excluded.data, update_time = excluded.update_time, version = excluded.version");
    statement.bind(1, collection)
        .bind(2, id)
        .bind(3, encoded)
        .bind(4, change.after.create_time.to_micros())
        .bind(5, change.after.update_time.to_micros())
        .bind(6, change.after.version);
    statement.step();
    // Most writes leave the indexed fields as they were: their keys then stay untouched.
    update_document_keys(*writer_db_, collection, id, keys_before,
                         index_keys(change.after.data.get(), keyed_fields_));
  } else if (change.before.exists) {
    auto statement = writer_db_->prepare("DELETE FROM documents WHERE collection = ?1 AND id = ?2");
    statement.bind(1, collection).bind(2, id);
    statement.step();
    delete_document_keys(*writer_db_, collection, id);
  }
  if (matcher) {
    // Events are recorded inside the commit's savepoint, so a rejected commit leaves none behind.
    for (const auto& handler : matcher(change)) {
      record_event(*writer_db_, handler, write.path.text,
                   change.before.exists ? encode_map(*change.before.data) : std::string(), encoded,
                   result.sequence);
      changes.records_trigger_events = true;
    }
  }
  change.after.encoded.reset();  // copied from the document before, if at all
  if (change.after.exists && encoded.size() >= DecodedDocuments::kMinStoredBytes) {
    // Moves the text that `encoded` refers to, so it must stay after the row and the events have
    // been written.
    change.after.encoded = std::make_shared<const EncodedData>(
        EncodedData{change.after.data, std::move(checked->encoded_after)});
  }
  // A deleted document is cached as absent. This must come before the change is moved into the
  // list below.
  cache_.put(change.after);
  result.writes.push_back({write.path.text, result.commit_time, result.sequence});
  changes.changes.push_back(std::move(change));
  return Status::Ok();
}

}  // namespace quorvel::store::sqlite
