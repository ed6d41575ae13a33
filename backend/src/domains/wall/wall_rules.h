// Access rules of the mood wall: posts, their comments, and each member's read status.
#pragma once

#include "rules/rules.h"

#include <vector>

namespace quorvel::rules {

// Posts: every member reads them (a post naming `visibleToUids` only those members); a member
// writes only their own "user_post", in their own name as their profile has it, edits its text,
// deletes it; every member reacts. Counts and the other post types are the backend's.
// Comments: the same for comments of a post the member can read.
// Read status (users/{uid}/meta/wallReadStatus): its owner only, `seen` counts only.
std::vector<DocumentRules> wall_rules();

}  // namespace quorvel::rules
