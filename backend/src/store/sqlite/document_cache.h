// The writer's copies of the documents it recently read or wrote, exactly as they stand in the
// database (inside the open transaction). A document written again and again is then neither
// read nor decoded again for each write.
#pragma once

#include "store/store.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvel::store::sqlite {

class DocumentCache {
 public:
  explicit DocumentCache(std::size_t capacity) : capacity_(capacity) {}

  [[nodiscard]] std::optional<Document> find(std::string_view path) const;
  // Records a document as read or as written (absent ones included).
  void put(const Document& document);
  // A commit starts inside the transaction: what it puts is undone by rollback_commit().
  void begin_commit() { touched_.clear(); }
  // The commit was rolled back: forgets what it put.
  void rollback_commit();
  // The whole transaction failed, or another process committed: nothing cached can be trusted.
  void clear();

 private:
  std::size_t capacity_;
  std::unordered_map<std::string, Document> documents_;
  std::vector<std::string> touched_;
};

}  // namespace quorvel::store::sqlite
