// The SQLite engine: one file, WAL, synchronous=FULL; one writer thread commits queued requests
// in groups (one database transaction, one fsync for many commits), readers use a pool.
// Other processes (administration commands) may commit to the same file: the writer takes the
// sequence from the file inside each write transaction, and polls the file's data version to
// report their commits.
#pragma once

#include "common/sqlite.h"
#include "store/sqlite/document_cache.h"
#include "store/sqlite/rows.h"
#include "store/store.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvel::store::sqlite {

class SqliteStore final : public Store {
 public:
  SqliteStore(std::filesystem::path file, std::vector<std::string> indexed_fields);
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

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
  struct OutboxUpdate {
    std::int64_t id;
    bool succeeded;
    std::promise<Status>* promise;
  };
  struct Outcome {
    Result<CommitResult> result = Status(Code::kInternal, "");
    std::shared_ptr<CommittedChanges> changes;
  };

  // A read connection borrowed from the pool, given back when it goes out of scope.
  class ReaderLease {
   public:
    ReaderLease(SqliteStore& store, std::unique_ptr<quorvel::sqlite::Connection> db)
        : store_(store), db_(std::move(db)) {}
    ~ReaderLease();
    ReaderLease(const ReaderLease&) = delete;
    ReaderLease& operator=(const ReaderLease&) = delete;
    quorvel::sqlite::Connection& operator*() { return *db_; }
    quorvel::sqlite::Connection* operator->() { return db_.get(); }

   private:
    SqliteStore& store_;
    std::unique_ptr<quorvel::sqlite::Connection> db_;
  };

  ReaderLease lease_reader();
  std::vector<Observer> observers_snapshot();

  // The writer thread (writer.cpp).
  void write_loop();
  Timestamp next_commit_time();
  // Changes whenever another connection (hence another process: this one writes through
  // writer_db_ only) commits to the file.
  std::int64_t data_version();
  // Takes the last sequence and commit time from the file; true when another process committed
  // beyond what this one knew.
  bool catch_up_with_other_writers();
  void notice_external_commits();
  void notify_external();
  void run_group(std::vector<Pending>& group, std::vector<OutboxUpdate>& updates);
  // Whether the next COMMIT waits for the disk (synchronous=FULL) or not (NORMAL).
  void set_flushing(bool flush);
  // Applies one commit inside a savepoint of the group's transaction.
  Outcome apply(const CommitRequest& request);
  Status apply_write_row(const Write& write, const CommitRequest& request, CommitResult& result,
                         CommittedChanges& changes, WriterReadView& view,
                         const TriggerMatcher& matcher);

  std::filesystem::path file_;
  // Top-level fields that `==` and `in` filters use; their keys in the side table let such queries
  // read only the matching rows.
  std::vector<std::string> indexed_fields_;
  // The fields whose keys the file holds, read in each write transaction: the writer keeps those,
  // even when another process opened the file with other fields. Writer thread only.
  std::vector<std::string> keyed_fields_;
  std::unique_ptr<quorvel::sqlite::Connection> writer_db_;
  DocumentCache cache_;  // writer thread only
  std::thread writer_;
  std::int64_t last_sequence_ = 0;
  std::int64_t last_commit_micros_ = 0;
  std::int64_t seen_data_version_ = 0;
  bool flushing_ = true;  // the connection opens with synchronous=FULL

  std::mutex queue_mutex_;
  std::condition_variable queue_ready_;
  std::deque<Pending> queue_;
  std::vector<OutboxUpdate> outbox_updates_;
  bool stopping_ = false;

  std::mutex readers_mutex_;
  std::vector<std::unique_ptr<quorvel::sqlite::Connection>> readers_;
  UndecodableLog undecodable_;
  DecodedDocuments decoded_;  // shared by the readers

  std::mutex observers_mutex_;
  std::vector<Observer> observers_;
  TriggerMatcher matcher_;
};

}  // namespace quorvel::store::sqlite
