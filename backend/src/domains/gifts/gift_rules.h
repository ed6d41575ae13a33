// Access rules of peer gifts (orgs/{orgId}/gifts/{giftId}) and their comments.
// - Read: a completed public gift by every member; a completed private one by its sender and
//   receiver; a gift not completed (pending, failed) by its sender only.
// - Create: by the sender, as `pending`, with the fixed initial values; to another active member;
//   an amount within the organisation's bounds that the sender's balance covers, under the daily
//   limit. The backend completes it (gift_completion.h).
// - Update: a reaction toggle on a completed gift the caller can read; the receiver's single
//   thanks (`thanked`, `thankMessage`, `thankedAt`). Nothing else: status, amount, parties and
//   names are the backend's. No delete.
// - Comments: the wall's comment format with parentType "gift", for those who can read the gift.
#pragma once

#include "rules/rules.h"

#include <vector>

namespace quorvel::rules {

// Whether the caller may see the gift (the read rule above).
bool can_see_gift(const Caller& caller, const store::Map& gift);

std::vector<DocumentRules> gift_rules();

}  // namespace quorvel::rules
