#include "store/transactions.h"

#include "store/path.h"

namespace quorvel::store {

namespace {

Status expired() { return {Code::kAborted, "Transaction expirée ou inconnue, réessayez."}; }

}  // namespace

void TransactionRegistry::sweep(Clock::time_point now) {
  for (auto it = open_.begin(); it != open_.end();) {
    it = now - it->second.started > kLifetime ? open_.erase(it) : std::next(it);
  }
}

Result<std::string> TransactionRegistry::begin(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (open_.size() >= kMaxOpen / 2) sweep(now);
  if (open_.size() >= kMaxOpen)
    return Status(Code::kResourceExhausted, "Trop de transactions ouvertes.");
  auto id = generate_id();
  open_.emplace(id, Open{now, {}});
  return id;
}

Status TransactionRegistry::record_read(const std::string& id, ReadVersion read,
                                        Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto it = open_.find(id);
  if (it == open_.end() || now - it->second.started > kLifetime) return expired();
  auto& reads = it->second.reads;
  for (const auto& existing : reads) {
    if (existing.path == read.path)
      return Status::Ok();  // the first version read is the one checked
  }
  if (reads.size() >= kMaxReads) return {Code::kAborted, "Trop de lectures dans la transaction."};
  reads.push_back(std::move(read));
  return Status::Ok();
}

Result<std::vector<ReadVersion>> TransactionRegistry::finish(const std::string& id,
                                                             Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto it = open_.find(id);
  if (it == open_.end()) return expired();
  auto reads = std::move(it->second.reads);
  const bool too_old = now - it->second.started > kLifetime;
  open_.erase(it);
  if (too_old) return expired();
  return reads;
}

void TransactionRegistry::rollback(const std::string& id) {
  std::lock_guard lock(mutex_);
  open_.erase(id);
}

}  // namespace quorvel::store
