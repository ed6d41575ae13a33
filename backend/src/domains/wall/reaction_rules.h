// The reaction update every member may make on an item they can read (a post, a comment, and
// later a gift): their own uid added to or removed from one emoji's list, and that emoji's count
// moved by the same one. Anything else in the same write is refused.
#pragma once

#include "rules/rules.h"

#include <cstddef>

namespace quorvel::rules {

// Different emoji one item may carry; more are refused, so that no item grows without bound.
inline constexpr std::size_t kMaxEmojiPerItem = 40;
// Bytes of one emoji key (the longest family and flag sequences fit).
inline constexpr std::size_t kMaxEmojiBytes = 48;

// True when the write changes only `reactions` and `reactionCounts`.
bool is_reaction_change(const store::Change& change);
// The reaction toggle as described above.
Status check_reaction_toggle(const WriteContext& c);

}  // namespace quorvel::rules
