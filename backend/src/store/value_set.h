// Hashing of values that agrees with `equals` (1 == 1.0; arrays and maps deeply), so that the
// array transforms find equal elements in time linear in the arrays' sizes.
#pragma once

#include "store/value.h"

#include <cstddef>
#include <unordered_set>

namespace quorvel::store {

// Equal values (as `equals` sees them) have equal hashes.
std::size_t hash_value(const Value& value);

struct ValueHash {
  std::size_t operator()(const Value* value) const { return hash_value(*value); }
};
struct ValueEqual {
  bool operator()(const Value* a, const Value* b) const { return equals(*a, *b); }
};

// A set of values it does not own, under `equals`.
using ValueSet = std::unordered_set<const Value*, ValueHash, ValueEqual>;

}  // namespace quorvel::store
