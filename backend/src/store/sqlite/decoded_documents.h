// Large documents as readers last decoded them, by path and version. A version is the sequence
// number of the commit that wrote the document (unique across every process writing the
// database), so a path at a version always holds the same data: a reader that finds the row at a
// cached version hands out the decoded copy instead of parsing the same text again. Only large
// documents are kept (a month's leaderboard, read by every member's ranking panel); small ones
// decode faster than they would be looked up and evicted.
#pragma once

#include "store/store.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace quorvel::store::sqlite {

class DecodedDocuments {
 public:
  static constexpr std::size_t kMinStoredBytes = std::size_t{32} * 1024;
  static constexpr std::size_t kCapacity = 32;

  // The document decoded at `version`, if kept.
  [[nodiscard]] std::optional<Document> find(const std::string& path, std::int64_t version) const;
  // Keeps a decoded document whose stored text had `stored_bytes` (a small one is not kept).
  void put(const Document& document, std::size_t stored_bytes);

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Document> documents_;
  std::deque<std::string> arrival_;  // paths in the order they were first kept, for eviction
};

}  // namespace quorvel::store::sqlite
