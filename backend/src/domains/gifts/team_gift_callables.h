// Callables of team gifts (their French errors are shown to the member as they are):
// - contributeToTeamGift {orgId, teamGiftId, amount (1..500), message (1..500 characters, trimmed),
//   mediaURL?, mediaPath?, mediaType? ("photo" | "video"), all three or none}: the media is a file
//   of the caller's own folder under the pot, named by this server's download address.
// - sendTeamGift {orgId, teamGiftId}: the organiser sends the pot to the beneficiary.
// Both answer {ok: true}; sent again after a lost answer, they move nothing more.
#pragma once

#include "functions/callables.h"
#include "store/store.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quorvel::domains::gifts {

void register_team_gift_callables(functions::CallableRegistry& callables, store::Store& store,
                                  std::function<std::int64_t()> clock,
                                  std::optional<std::string> public_url);

}  // namespace quorvel::domains::gifts
