#include "store/transactions.h"

#include "store/path.h"

namespace quorvel::store {

namespace {

Status expired() { return {Code::kAborted, "Transaction expirée ou inconnue, réessayez."}; }

}  // namespace

void TransactionRegistry::erase(Entry entry) {
  by_start_.erase(entry->second.in_order);
  if (auto owner = per_owner_.find(entry->second.owner);
      owner != per_owner_.end() && --owner->second == 0) {
    per_owner_.erase(owner);
  }
  open_.erase(entry);
}

void TransactionRegistry::expire(Clock::time_point now) {
  while (!by_start_.empty()) {
    const auto oldest = open_.find(by_start_.front());
    if (now - oldest->second.started <= kLifetime) return;
    erase(oldest);
  }
}

TransactionRegistry::Entry TransactionRegistry::find(const std::string& owner,
                                                     const std::string& id, Clock::time_point now) {
  const auto it = open_.find(id);
  if (it == open_.end() || it->second.owner != owner) return open_.end();
  if (now - it->second.started > kLifetime) {
    erase(it);
    return open_.end();
  }
  return it;
}

Result<std::string> TransactionRegistry::begin(const std::string& owner, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  expire(now);
  auto& count = per_owner_[owner];
  if (count >= kMaxOpenPerCaller) {
    return Status(Code::kResourceExhausted,
                  "Trop de transactions ouvertes pour ce compte (" +
                      std::to_string(kMaxOpenPerCaller) +
                      " au plus) : terminez-en une avant d'en ouvrir une autre.");
  }
  if (open_.size() >= kMaxOpen) {
    if (count == 0) per_owner_.erase(owner);
    return Status(Code::kResourceExhausted,
                  "Trop de transactions ouvertes sur le serveur, réessayez dans un instant.");
  }
  auto id = generate_id();
  by_start_.push_back(id);
  open_.emplace(id, Open{owner, now, {}, std::prev(by_start_.end())});
  ++count;
  return id;
}

Status TransactionRegistry::record_read(const std::string& owner, const std::string& id,
                                        ReadVersion read, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto it = find(owner, id, now);
  if (it == open_.end()) return expired();
  auto& reads = it->second.reads;
  for (const auto& existing : reads) {
    if (existing.path == read.path)
      return Status::Ok();  // the first version read is the one checked
  }
  if (reads.size() >= kMaxReads) return {Code::kAborted, "Trop de lectures dans la transaction."};
  reads.push_back(std::move(read));
  return Status::Ok();
}

Result<std::vector<ReadVersion>> TransactionRegistry::finish(const std::string& owner,
                                                             const std::string& id,
                                                             Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto it = find(owner, id, now);
  if (it == open_.end()) return expired();
  auto reads = std::move(it->second.reads);
  erase(it);
  return reads;
}

void TransactionRegistry::rollback(const std::string& owner, const std::string& id) {
  std::lock_guard lock(mutex_);
  const auto it = open_.find(id);
  if (it != open_.end() && it->second.owner == owner) erase(it);
}

std::size_t TransactionRegistry::open_count() {
  std::lock_guard lock(mutex_);
  return open_.size();
}

}  // namespace quorvel::store
