// Access rules of team gifts ("cagnottes", orgs/{orgId}/teamGifts/{teamGiftId}), their
// contributions and their thank-you.
// - Read: any member of the organisation, except the beneficiary before the pot is sent (the
//   surprise holds for direct reads too, not only for the list queries). Contributions and the
//   thank-you: whoever may read the pot.
// - Create: a `draft` by its organiser with the fixed initial values, for another active member,
//   with valid texts, occasion, audience and a deadline in the future. Every later change is the
//   backend's (team_gifts.h), so `status`, `totalAmount` or `organizerUid` cannot be forged.
// - Contributions: written by the backend only (contributeToTeamGift).
// - Thank-you (thankYou/message): created once, by the beneficiary of a sent pot, in their name.
#pragma once

#include "rules/rules.h"

#include <vector>

namespace quorvel::rules {

// Whether the caller may read the pot.
bool can_read_team_gift(const Caller& caller, const store::Map& pot);

std::vector<DocumentRules> team_gift_rules();

}  // namespace quorvel::rules
