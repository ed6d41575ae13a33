#include "store/sqlite/document_cache.h"

namespace quorvel::store::sqlite {

std::optional<Document> DocumentCache::find(std::string_view path) const {
  // Heterogeneous lookup needs C++20's transparent hashing; a temporary key is cheap next to a
  // database read.
  auto it = documents_.find(std::string(path));
  if (it == documents_.end()) return std::nullopt;
  return it->second;
}

void DocumentCache::put(const Document& document) {
  // Starting over when full keeps this simple; the documents in use come back at once.
  if (documents_.size() >= capacity_ && !documents_.contains(document.path)) clear();
  documents_.insert_or_assign(document.path, document);
  touched_.push_back(document.path);
}

void DocumentCache::rollback_commit() {
  for (const auto& path : touched_) documents_.erase(path);
  touched_.clear();
}

void DocumentCache::clear() {
  documents_.clear();
  touched_.clear();
}

}  // namespace quorvel::store::sqlite
