// Access rules of the mood wall: posts, their comments, and each member's read status.
#pragma once

#include "rules/rules.h"

#include <functional>
#include <string>
#include <vector>

namespace quorvel::rules {

// Posts: every member reads them (a post naming `visibleToUids` only those members); a member
// writes only their own "user_post", in their own name as their profile has it, edits its text,
// deletes it; every member reacts. Counts and the other post types are the backend's.
// Comments: the same for comments of a post the member can read.
// Read status (users/{uid}/meta/wallReadStatus): its owner only, `seen` counts only.
std::vector<DocumentRules> wall_rules();

// An item of another feature (a gift) that carries comments in the wall's format.
struct CommentedItem {
  std::string pattern;      // its comments: "orgs/{orgId}/gifts/{giftId}/comments/{commentId}"
  std::string collection;   // the item's collection under the organisation: "gifts"
  std::string item_param;   // the pattern's parameter naming the item: "giftId"
  std::string parent_type;  // the comments' `parentType`: "gift"
  // Whether the caller may see the item; its comments are read and written by those members only.
  std::function<bool(const Caller& caller, const store::Map& item)> can_see;
};
// The comment rules of such an item: the same checks as a post's comments.
DocumentRules comment_rules_for(CommentedItem item);

}  // namespace quorvel::rules
