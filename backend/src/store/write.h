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

// Decodes one wire write (docs/protocol.md §6.3).
Result<Write> decode_write(const nlohmann::json& json);

// The document's data after the write, or nothing when the write deletes it. `current` is the
// data before (nullptr when absent); preconditions are checked by the caller.
Result<std::optional<Map>> apply_write(const Write& write, const Map* current,
                                       Timestamp commit_time);

}  // namespace quorvel::store
