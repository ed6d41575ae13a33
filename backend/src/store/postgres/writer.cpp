// The PostgreSQL engine's writer thread: queued commits applied in groups, one transaction per
// group holding the commit state's row lock, each commit checked whole before its rows are
// written; commits of other processes noticed by polling the sequence.
#include "common/clock.h"
#include "store/postgres/outbox.h"
#include "store/postgres/postgres_store.h"
#include "store/value_codec.h"

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace quorvel::store::postgres {

namespace {

// Bounds the size of one transaction; commits beyond it stay queued for the next turn of the loop.
constexpr std::size_t kMaxGroup = 1024;
// How often the writer looks for commits of other processes: observers hear of them within
// about a second.
constexpr auto kExternalPollInterval = std::chrono::milliseconds(500);

// Lets no database error out: it runs while another failure is being handled, and the commits of
// the group must still get their answer.
void roll_back(Connection& db) {
  try {
    if (db.alive()) db.exec("ROLLBACK");
  } catch (const Error& e) {
    spdlog::warn("rollback failed: {}", e.what());
  }
}

}  // namespace

// Commit times strictly increase even when the clock stands still or steps back: after 1000, a
// clock at 990 gives 1001. catch_up_with_other_writers() raises the last time to that of other
// processes, so this holds across them too.
Timestamp PostgresStore::next_commit_time() {
  last_commit_micros_ = std::max(epoch_micros(), last_commit_micros_ + 1);
  return Timestamp::from_micros(last_commit_micros_);
}

void PostgresStore::write_loop() {
  for (;;) {
    std::vector<Pending> group;
    {
      // The lock covers only the taking of a group, so commits can be queued while the database
      // works.
      std::unique_lock lock(queue_mutex_);
      queue_ready_.wait_until(lock, last_poll_ + kExternalPollInterval,
                              [this] { return stopping_ || !queue_.empty(); });
      // Leaves only once the queue is empty: commits already queued at the stop are still applied
      // and answered.
      if (queue_.empty() && stopping_) return;
      while (!queue_.empty() && group.size() < kMaxGroup) {
        group.push_back(std::move(queue_.front()));
        queue_.pop_front();
      }
    }
    if (!group.empty()) {
      run_group(group);
    } else if (std::chrono::steady_clock::now() >= last_poll_ + kExternalPollInterval) {
      notice_external_commits();
    }
  }
}

// Adopts the sequence and time stored in the database; true when another process has committed
// since the last look. With `lock`, the row stays locked until the transaction ends, so one
// process at a time numbers commits; this needs an open transaction.
bool PostgresStore::catch_up_with_other_writers(bool lock) {
  const auto state =
      writer_db_->run(lock ? "SELECT sequence, commit_time FROM store_state FOR UPDATE"
                           : "SELECT sequence, commit_time FROM store_state");
  // A group's own look counts as a poll: a busy writer needs no separate one.
  last_poll_ = std::chrono::steady_clock::now();
  if (state.empty()) throw Error("the commit state row is missing");
  last_commit_micros_ = std::max(last_commit_micros_, state.integer(0, 1));
  const auto sequence = state.integer(0, 0);
  // Equal means that the last commit was this process's own, so the cache still holds.
  if (sequence <= last_sequence_) return false;
  last_sequence_ = sequence;
  cache_.clear();  // another process changed documents
  return true;
}

void PostgresStore::notice_external_commits() {
  try {
    reconnect_writer();
    if (catch_up_with_other_writers(false)) notify_external();
  } catch (const Error& e) {
    // A failed look counts as a poll too; otherwise the wait in write_loop() would already be over
    // and the loop would retry without pause while the database is down.
    last_poll_ = std::chrono::steady_clock::now();
    spdlog::warn("cannot check for commits of other processes: {}", e.what());
  }
}

// Only the sequence and time of the other processes' commits are known here, not their documents:
// the list of changes stays empty and `external` tells observers so.
void PostgresStore::notify_external() {
  auto changes = std::make_shared<CommittedChanges>();
  changes->sequence = last_sequence_;
  changes->commit_time = Timestamp::from_micros(last_commit_micros_);
  changes->external = true;
  for (const auto& observer : observers_snapshot()) observer(changes);
}

void PostgresStore::reconnect_writer() {
  if (writer_db_->alive()) return;
  spdlog::warn("the PostgreSQL connection of the store's writer was lost: reconnecting");
  writer_db_ = std::make_unique<Connection>(conninfo_);
}

// A connection may prove lost only when BEGIN is sent. Nothing of the group has been done by then,
// so BEGIN can be sent again on a new connection, once. An error on a connection still alive is
// passed on.
void PostgresStore::begin_group() {
  reconnect_writer();
  try {
    writer_db_->exec("BEGIN");
  } catch (const Error&) {
    if (writer_db_->alive()) throw;
    reconnect_writer();
    writer_db_->exec("BEGIN");
  }
}

// Runs the commits of a group in one transaction and answers each. A commit refused by its checks
// gets its own status and leaves the others alone; a database error fails the whole group,
// including commits already applied in it. Nobody is answered before COMMIT has returned.
void PostgresStore::run_group(std::vector<Pending>& group) {
  std::vector<Outcome> outcomes(group.size());
  auto saved_sequence = last_sequence_;
  auto saved_time = last_commit_micros_;
  Status failure;
  bool external = false;
  bool began = false;
  try {
    begin_group();
    began = true;
    // Waits for another process's writer, then continues its sequence.
    external = catch_up_with_other_writers(true);
    // Saved again after catching up: a failure must return to the state other processes committed,
    // not to an older one.
    saved_sequence = last_sequence_;
    saved_time = last_commit_micros_;
    for (std::size_t i = 0; i < group.size(); ++i) outcomes[i] = apply(group[i].request);
    // Written once for the group, with the numbers of its last accepted commit: three accepted
    // after 40 leave 43.
    writer_db_->run("UPDATE store_state SET sequence = $1, commit_time = $2",
                    Params().integer(last_sequence_).integer(last_commit_micros_));
    writer_db_->exec("COMMIT");
  } catch (const Error& e) {
    spdlog::error("commit failed: {}", e.what());
    if (began) roll_back(*writer_db_);
    last_sequence_ = saved_sequence;
    last_commit_micros_ = saved_time;
    cache_.clear();  // it may hold what the rolled-back group wrote
    failure = Status(Code::kUnavailable, "Écriture impossible pour le moment, réessayez.");
  }
  // Comes before the group's own changes, so observers hear of the sequences in order, and happens
  // even when the group failed, since the other process's commits stand.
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

// Works in two passes: all writes are checked first, then their rows are stored. A refused commit
// has therefore changed no row, and the group's transaction goes on without a savepoint. Its
// outcome has no changes, so observers are not called for it.
PostgresStore::Outcome PostgresStore::apply(const CommitRequest& request) {
  Outcome outcome;
  auto changes = std::make_shared<CommittedChanges>();
  CommitResult result;
  const auto saved_time = last_commit_micros_;
  result.commit_time = next_commit_time();
  result.sequence = ++last_sequence_;
  changes->sequence = result.sequence;
  changes->commit_time = result.commit_time;
  cache_.begin_commit();
  WriterReadView view(*writer_db_, cache_, undecodable_);
  TriggerMatcher matcher;
  {
    // Copied under the lock, which is then released before any database work.
    std::lock_guard lock(observers_mutex_);
    matcher = matcher_;
  }

  Status status =
      check_commit(request, [&view](std::string_view path) { return view.current(path); });
  std::vector<CheckedRow> rows;
  rows.reserve(request.writes.size());
  for (std::size_t i = 0; status.ok() && i < request.writes.size(); ++i) {
    status = check_row(request.writes[i], request, result, view, rows);
    if (!status.ok() && !status.details().contains("index")) {
      // Tells the client which write was refused, unless the check has already set an index.
      status.details()["index"] = i;
    }
  }
  if (!status.ok()) {
    // Gives the number and time back, so a refused commit leaves no gap: after 40 it takes 41, and
    // the next accepted commit takes 41 again.
    --last_sequence_;
    last_commit_micros_ = saved_time;
    outcome.result = std::move(status);
    return outcome;
  }
  for (auto& row : rows) store_row(row, result, *changes, matcher);
  outcome.result = std::move(result);
  outcome.changes = std::move(changes);
  return outcome;
}

Status PostgresStore::check_row(const Write& write, const CommitRequest& request,
                                const CommitResult& result, WriterReadView& view,
                                std::vector<CheckedRow>& rows) {
  auto current = view.current(write.path.text);
  if (!current.ok()) return current.status();
  // Computed now because check_write() is given the document by move. When a commit writes a path
  // twice, these are the keys its first write leaves, which are the stored ones by the time the
  // second row is stored.
  FieldKeys keys_before =
      index_keys(current->exists ? current->data.get() : nullptr, indexed_fields_);
  auto checked = check_write(write, std::move(*current), request, result, view);
  if (!checked.ok()) return checked.status();
  // Lets the commit's later writes see this one, although no row has been written yet.
  view.record(checked->change.after);
  rows.push_back({&write, std::move(*checked), std::move(keys_before)});
  return Status::Ok();
}

void PostgresStore::store_row(CheckedRow& row, CommitResult& result, CommittedChanges& changes,
                              const TriggerMatcher& matcher) {
  const Write& write = *row.write;
  Change& change = row.checked.change;
  const std::string& encoded = row.checked.encoded_after;
  const std::string_view collection = write.path.collection();
  const std::string_view id = write.path.id();
  // On a conflict create_time is not among the updated columns: a document keeps the one stored
  // when it was created.
  if (change.after.exists) {
    writer_db_->run(
        "INSERT INTO documents (collection, id, data, create_time, update_time, version, "
        "created_at) VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (collection, id) DO UPDATE "
        "SET data = excluded.data, update_time = excluded.update_time, version = "
        "excluded.version, created_at = excluded.created_at",
        Params()
            .text(collection)
            .text(id)
            .text(encoded)
            .integer(change.after.create_time.to_micros())
            .integer(change.after.update_time.to_micros())
            .integer(change.after.version)
            .integer(time_order_key(change.after.data.get())));
    // Most writes leave the indexed fields as they were: their keys then stay.
    const FieldKeys keys_after = index_keys(change.after.data.get(), indexed_fields_);
    if (keys_after != row.keys_before) {
      // Deleting all the keys first makes room for changed ones and drops those of fields the
      // document no longer has.
      writer_db_->run("DELETE FROM document_keys WHERE collection = $1 AND id = $2",
                      Params().text(collection).text(id));
      for (const auto& [field, key] : keys_after) {
        writer_db_->run(
            "INSERT INTO document_keys (collection, id, field, key) VALUES ($1, $2, $3, $4)",
            Params().text(collection).text(id).text(field).text(key));
      }
    }
  } else if (change.before.exists) {
    // Its keys go with it (ON DELETE CASCADE).
    writer_db_->run("DELETE FROM documents WHERE collection = $1 AND id = $2",
                    Params().text(collection).text(id));
  }
  if (matcher) {
    for (const auto& handler : matcher(change)) {
      // The event is written in the same transaction as the document, so neither can be committed
      // without the other.
      record_event(*writer_db_, handler, write.path.text,
                   change.before.exists ? encode_map(*change.before.data) : std::string(), encoded,
                   result.sequence);
      changes.records_trigger_events = true;
    }
  }
  change.after.encoded.reset();  // copied from the document before, if at all
  if (change.after.exists && encoded.size() >= sqlite::DecodedDocuments::kMinStoredBytes) {
    // Moves the text that `encoded` refers to, so it must stay after the statements and events
    // that read it.
    change.after.encoded = std::make_shared<const EncodedData>(
        EncodedData{change.after.data, std::move(row.checked.encoded_after)});
  }
  // A deletion is cached as an absent document, so later commits find it gone. This must precede
  // the move of `change` below.
  cache_.put(change.after);
  result.writes.push_back({write.path.text, result.commit_time, result.sequence});
  changes.changes.push_back(std::move(change));
}

}  // namespace quorvel::store::postgres
