// The PostgreSQL engine: several server processes may share one database. One writer thread per
// process commits queued requests in groups (one database transaction; a commit's rows are
// written once all its writes passed their checks); the transaction first locks the one-row commit
// state, so the writers of every process take turns and continue one sequence. Readers use a pool
// of connections. Commits of other processes are noticed by polling the sequence (about twice a
// second). Every commit is flushed: `rebuildable` changes nothing here.
#pragma once

#include "store/commit_checks.h"
#include "store/index_keys.h"
#include "store/postgres/connection.h"
#include "store/postgres/rows.h"
#include "store/sqlite/decoded_documents.h"
#include "store/store.h"
#include "store/stored_data.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quorvel::store::postgres {

class PostgresStore final : public Store {
 public:
  PostgresStore(std::string conninfo, std::vector<std::string> indexed_fields);
  ~PostgresStore() override;
  PostgresStore(const PostgresStore&) = delete;
  PostgresStore& operator=(const PostgresStore&) = delete;

  Result<Document> get(std::string_view path) override;
  Result<std::vector<Document>> query(const Query& query,
                                      const std::function<bool(const Document&)>& visible) override;
  void commit(CommitRequest request, CommitCallback done) override;
  void add_observer(Observer observer) override;
  void set_trigger_matcher(TriggerMatcher matcher) override;
  Result<std::vector<OutboxEvent>> pending_events(std::size_t max) override;
  Result<UndecodableScan> find_undecodable() override;
  Status finish_event(std::int64_t id, bool succeeded) override;
  void close() override;

 private:
  struct Pending {
    CommitRequest request;
    CommitCallback done;
  };
  struct Outcome {
    Result<CommitResult> result = Status(Code::kInternal, "");
    std::shared_ptr<CommittedChanges> changes;
  };

  // A read connection borrowed from the pool, given back when it goes out of scope (unless the
  // server dropped it).
  class ReaderLease {
   public:
    ReaderLease(PostgresStore& store, std::unique_ptr<Connection> db)
        : store_(store), db_(std::move(db)) {}
    ~ReaderLease();
    ReaderLease(const ReaderLease&) = delete;
    ReaderLease& operator=(const ReaderLease&) = delete;
    Connection& operator*() { return *db_; }
    Connection* operator->() { return db_.get(); }

   private:
    PostgresStore& store_;
    std::unique_ptr<Connection> db_;
  };

  ReaderLease lease_reader();
  // Runs `read` on a pooled connection; once more on a fresh one when the pooled one turns out
  // dropped by the server (restarted, or closing idle sessions), so that callers do not see it.
  template <typename Read>
  auto with_reader(const Read& read) -> decltype(read(std::declval<Connection&>()));
  std::vector<Observer> observers_snapshot();

  // The writer thread (writer.cpp).
  void write_loop();
  Timestamp next_commit_time();
  // Reads the commit state (locking it for the open transaction when `lock`); true when another
  // process committed beyond what this one knew.
  bool catch_up_with_other_writers(bool lock);
  void notice_external_commits();
  void notify_external();
  // A fresh writer connection when the server dropped the last one.
  void reconnect_writer();
  // BEGIN, on a fresh connection if the server dropped the writer's (nothing is lost: no
  // statement of the group had run).
  void begin_group();
  void run_group(std::vector<Pending>& group);
  // A write of a commit that passed its checks, with the keys of the document it replaces.
  struct CheckedRow {
    const Write* write;
    CheckedWrite checked;
    FieldKeys keys_before;
  };
  // Applies one commit in the group's transaction: every write is checked first, and its rows
  // are written only when all passed, so a refused commit leaves nothing to undo.
  Outcome apply(const CommitRequest& request);
  Status check_row(const Write& write, const CommitRequest& request, const CommitResult& result,
                   WriterReadView& view, std::vector<CheckedRow>& rows);
  void store_row(CheckedRow& row, CommitResult& result, CommittedChanges& changes,
                 const TriggerMatcher& matcher);

  std::string conninfo_;
  // Top-level fields that `==` and `in` filters use; their keys are kept in document_keys.
  std::vector<std::string> indexed_fields_;
  std::unique_ptr<Connection> writer_db_;
  // The documents the writer last read or wrote, as committed (or written earlier in the open
  // group): a document written again and again is not read again for each write. Cleared when
  // another process commits or a group fails. Writer thread only.
  sqlite::DocumentCache cache_;
  std::thread writer_;
  std::int64_t last_sequence_ = 0;
  std::int64_t last_commit_micros_ = 0;
  std::chrono::steady_clock::time_point last_poll_;

  std::mutex queue_mutex_;
  std::condition_variable queue_ready_;
  std::deque<Pending> queue_;
  bool stopping_ = false;

  std::mutex readers_mutex_;
  std::vector<std::unique_ptr<Connection>> readers_;
  UndecodableLog undecodable_;
  sqlite::DecodedDocuments decoded_;  // shared by the readers

  std::mutex observers_mutex_;
  std::vector<Observer> observers_;
  TriggerMatcher matcher_;
};

}  // namespace quorvel::store::postgres
