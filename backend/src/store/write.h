// Writes of a commit (set, update, delete) with their preconditions, and how they apply.
#pragma once

#include "store/field_path.h"
#include "store/path.h"
#include "store/value.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace quorvel::store {

struct Precondition {
  enum class Kind { kNone, kExists, kNotExists, kUpdateTime };
  Kind kind = Kind::kNone;
  Timestamp update_time;
};

struct Write {
  enum class Op { kSet, kUpdate, kDelete };
  Op op = Op::kSet;
  ResourcePath path;
  Map data;                                         // set
  bool merge = false;                               // set
  std::vector<std::pair<FieldPath, Value>> fields;  // update
  Precondition precondition;
};

constexpr std::size_t kMaxWritesPerCommit = 500;
constexpr std::size_t kMaxDocumentBytes = std::size_t{1} << 20;

// True when the write fails unless the document exists: an update, or an `exists: true` or
// `updateTime` precondition.
bool requires_existing(const Write& write);
// True when the write fails unless the document is absent (`exists: false`, "create only").
bool requires_absent(const Write& write);

// The write's precondition (and an update's need of an existing document) against the document
// as it stands: not-found, already-exists or failed-precondition.
Status check_precondition(const Write& write, bool exists, Timestamp update_time);

// Decodes one wire write (docs/protocol.md §6.3).
Result<Write> decode_write(const nlohmann::json& json);

// The document's data after the write, or nothing when the write deletes it. `current` is the
// data before (nullptr when absent); preconditions are checked by the caller.
Result<std::optional<Map>> apply_write(const Write& write, const Map* current,
                                       Timestamp commit_time);

}  // namespace quorvel::store
