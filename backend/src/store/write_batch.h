// Writes gathered by server code from typed values and committed together. Paths are checked as
// they are added; the first bad one is kept and refuses the commit, so call sites stay one line
// per write.
#pragma once

#include "common/status.h"
#include "store/store.h"
#include "store/write.h"

#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::store {

class WriteBatch {
 public:
  WriteBatch& set(std::string_view path, Map data, bool merge = false);
  // Fails with already-exists when the document is there.
  WriteBatch& create(std::string_view path, Map data);
  WriteBatch& update(std::string_view path, std::vector<std::pair<FieldPath, Value>> fields);
  WriteBatch& remove(std::string_view path);
  // The last write added applies only if `read` was not written since (or, for a document read
  // absent, if it is still absent).
  WriteBatch& unless_changed_since(const Document& read);
  WriteBatch& add(Write write);
  // Appends another batch's writes (and its path error, if any).
  WriteBatch& append(WriteBatch other);

  [[nodiscard]] bool empty() const { return writes_.empty(); }
  [[nodiscard]] std::size_t size() const { return writes_.size(); }
  // The first path refused so far.
  [[nodiscard]] const Status& status() const { return status_; }

  // Marks the writes as derived data the server rebuilds after a crash
  // (CommitRequest::rebuildable).
  WriteBatch& rebuildable() {
    rebuildable_ = true;
    return *this;
  }

  // Commits every write atomically (nothing to do when empty).
  Status commit(Store& store) &&;
  // Commits in atomic slices of `per_commit` writes, for work larger than one commit may be
  // (each slice must be safe to redo).
  Status commit_in_slices(Store& store, std::size_t per_commit) &&;
  // The writes, for a caller that commits them itself; fails with the first refused path.
  Result<std::vector<Write>> take() &&;

 private:
  WriteBatch& push(std::string_view path, Write write);

  std::vector<Write> writes_;
  Status status_;
  bool rebuildable_ = false;
};

}  // namespace quorvel::store
