/*
 * Runs a caller's function in rounds until its writes commit. Each round collects the versions it
 * read and the writes it queued, and take_commit moves both into one request for the store. A
 * conflict throws the round away and starts a new one after a random pause.
 */
#include "store/run_transaction.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

namespace quorvel::store {

namespace {

void back_off(int round) {
  thread_local std::mt19937 random{std::random_device{}()};
  // The ceiling doubles per round and stops at 32: round 3 waits 0 to 8 ms, round 5 and later 0 to
  // 32 ms.
  const int ceiling = std::min(1 << std::min(round, 5), 32);
  std::uniform_int_distribution<int> millis(0, ceiling);
  std::this_thread::sleep_for(std::chrono::milliseconds(millis(random)));
}

}  // namespace

Result<Document> TransactionRound::get(std::string_view path) {
  auto document = store_.get(path);
  if (document.ok()) reads_.push_back({std::string(path), document->version});
  return document;
}

std::optional<CommitRequest> TransactionRound::take_commit() {
  // A round that only read ends here, so its recorded versions are not checked.
  if (writes_.empty()) return std::nullopt;
  CommitRequest request;
  request.writes = std::move(writes_);
  request.reads = std::move(reads_);
  return request;
}

namespace internal {

Status run_rounds(Store& store, const std::function<Status(TransactionRound&)>& round) {
  for (int attempt = 0; attempt < kMaxTransactionRounds; ++attempt) {
    if (attempt > 0) back_off(attempt);
    // Built anew for each attempt, so no read or write of a failed round reaches the next commit.
    TransactionRound transaction(store);
    if (auto status = round(transaction); !status.ok()) return status;
    auto request = transaction.take_commit();
    if (!request) return Status::Ok();
    auto committed = store.commit_and_wait(std::move(*request));
    if (committed.ok()) return Status::Ok();
    const auto code = committed.status().code();
    // Another commit changed what was read, or created what this round creates: read again.
    if (code != Code::kAborted && code != Code::kAlreadyExists) return committed.status();
  }
  return {Code::kAborted, "Trop de modifications simultanées, réessayez."};
}

}  // namespace internal

}  // namespace quorvel::store
