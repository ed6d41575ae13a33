// Writes of a commit (set, update, delete) with their preconditions, and how they apply.
#pragma once

#include "store/field_path.h"
#include "store/path.h"
#include "store/value.h"
#include "store/value_codec.h"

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
// Server code, which no rules judge, may commit more at once: a live game's reveal writes every
// player's answer and standing together with the game, so that no one sees a half-scored reveal.
constexpr std::size_t kMaxServerWritesPerCommit = 20000;
// Field paths of an update, leaves of a merge (kMaxArrayTransformElements is in value.h).
constexpr std::size_t kMaxFieldsPerWrite = 1000;
constexpr std::size_t kMaxDocumentBytes = std::size_t{1} << 20;

// True when the write fails unless the document exists: an update, or an `exists: true` or
// `updateTime` precondition.
bool requires_existing(const Write& write);
// True when the write fails unless the document is absent (`exists: false`, "create only").
bool requires_absent(const Write& write);

// The write's precondition (and an update's need of an existing document) against the document
// as it stands: not-found, already-exists or failed-precondition.
Status check_precondition(const Write& write, bool exists, Timestamp update_time);

// Decodes the head of a wire write: op, path, precondition and merge, refusing keys its op does
// not take. The values are decoded apart (decode_write_values), so that the caller's right to
// write at the path is checked before any work that grows with them.
Result<Write> decode_write_head(const nlohmann::json& json);
// Decodes the values of the write whose head is `write`: a set's data, an update's fields.
Status decode_write_values(const nlohmann::json& json, Write& write);
// Both: one wire write (docs/protocol.md §6.3).
Result<Write> decode_write(const nlohmann::json& json);
// A set's data, for a write whose head is built by the server (POST /v1/add).
Status decode_set_data(const nlohmann::json& data, Write& write);

// Writes built by server code from typed values: nothing is encoded or decoded on the way.
Write set_write(ResourcePath path, Map data, bool merge = false);
// A set that fails with already-exists when the document is there.
Write create_write(ResourcePath path, Map data);
Write update_write(ResourcePath path, std::vector<std::pair<FieldPath, Value>> fields);
// The commit's time, written where the value stands.
Value server_timestamp();

// The document's data after the write, or nothing when the write deletes it. `current` is the
// data before (nullptr when absent); preconditions are checked by the caller.
Result<std::optional<Map>> apply_write(const Write& write, const Map* current,
                                       Timestamp commit_time);

}  // namespace quorvel::store
