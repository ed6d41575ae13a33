// The checks every engine runs on a commit, in this order: the commit's shape and the versions a
// transaction read, then each write (the access rules on the change it asks for, its
// precondition, the size of the document it leaves). An engine supplies the reads and stores
// what passes.
#pragma once

#include "store/store.h"

#include <functional>
#include <string>
#include <string_view>

namespace quorvel::store {

using CurrentDocument = std::function<Result<Document>(std::string_view path)>;

// Refuses a commit without writes or with too many, and aborts one whose transaction read a
// document that has changed since.
Status check_commit(const CommitRequest& request, const CurrentDocument& current);

// A write that passed its checks: the change it makes, and the document after it as stored
// (empty when it deletes).
struct CheckedWrite {
  Change change;
  std::string encoded_after;
};

// Judges one write of `request` against `current`, the document now at its path. `commit` gives
// the commit's time and sequence; `view` is what the access rules may read.
Result<CheckedWrite> check_write(const Write& write, Document current, const CommitRequest& request,
                                 const CommitResult& commit, ReadView& view);

}  // namespace quorvel::store
