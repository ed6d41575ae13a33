/*
 * Keeps up to kCapacity large decoded documents, one version per path, under a mutex. A find at
 * another version misses, and the next put for that path replaces the copy.
 */
#include "store/sqlite/decoded_documents.h"

namespace quorvel::store::sqlite {

std::optional<Document> DecodedDocuments::find(const std::string& path,
                                               std::int64_t version) const {
  std::lock_guard lock(mutex_);
  const auto it = documents_.find(path);
  if (it == documents_.end() || it->second.version != version) return std::nullopt;
  return it->second;  // the data is shared, not copied
}

void DecodedDocuments::put(const Document& document, std::size_t stored_bytes) {
  if (stored_bytes < kMinStoredBytes || !document.exists) return;
  std::lock_guard lock(mutex_);
  auto [it, fresh] = documents_.insert_or_assign(document.path, document);
  // A replaced path keeps its place in the queue, so arrival_ holds each path once and eviction
  // follows first arrival, not last use.
  if (!fresh) return;
  arrival_.push_back(document.path);
  if (arrival_.size() > kCapacity) {
    documents_.erase(arrival_.front());
    arrival_.pop_front();
  }
}

}  // namespace quorvel::store::sqlite
