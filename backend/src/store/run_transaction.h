// Optimistic transactions for server code: read, decide, write; the commit carries the versions
// read, and a round whose reads another commit changed meanwhile is run again, after a short
// random back-off, from fresh reads. For every feature that reads before it writes (coins, gifts,
// challenges, games).
#pragma once

#include "common/status.h"
#include "store/store.h"
#include "store/write.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::store {

// One round of a transaction: its reads are recorded with their versions, its writes queued.
class TransactionRound {
 public:
  explicit TransactionRound(Store& store) : store_(store) {}

  // The document as it stands (absent or not), recorded for the commit's check.
  Result<Document> get(std::string_view path);
  // Queued; committed together, after the round's function returns, if nothing read changed.
  void write(Write write) { writes_.push_back(std::move(write)); }

  // The commit of the round's writes and reads; nothing to commit when it queued no write.
  [[nodiscard]] std::optional<CommitRequest> take_commit();

 private:
  Store& store_;
  std::vector<Write> writes_;
  std::vector<ReadVersion> reads_;
};

// Enough for dozens of writers racing on one document; each round re-reads what changed.
inline constexpr int kMaxTransactionRounds = 64;

namespace internal {
// Runs rounds until one commits; `round` returns ok to commit, or the error that ends the
// transaction. Aborted after kMaxTransactionRounds conflicting rounds.
Status run_rounds(Store& store, const std::function<Status(TransactionRound&)>& round);
}  // namespace internal

// Runs `fn` in rounds until its writes commit with nothing it read changed, and returns what
// the committed round returned. A commit that fails because a read document changed (aborted)
// or because a document it creates appeared meanwhile (already-exists) starts a new round; any
// other error, from `fn` or from the commit, ends the transaction. `fn` must have no effect
// outside the round (it may run several times).
template <typename T>
Result<T> run_transaction(Store& store, const std::function<Result<T>(TransactionRound&)>& fn) {
  std::optional<T> answer;
  auto status = internal::run_rounds(store, [&](TransactionRound& round) -> Status {
    auto result = fn(round);
    if (!result.ok()) return result.status();
    answer = std::move(result).value();
    return Status::Ok();
  });
  if (!status.ok()) return status;
  return std::move(*answer);
}

}  // namespace quorvel::store
