// The podium's prizes: 70 % of the entry fees, shared 50 / 30 / 20 between the first three.
//
// Computed in whole coins only. A pot multiplied by 0.7 in floating point can land just below the
// whole number it should be (9 players × 20 ɱ: 180 × 0.7 = 125.999…), so every share here is an
// integer division: distributed = ⌊7 × pot / 10⌋, first = ⌊distributed / 2⌋,
// second = ⌊3 × distributed / 10⌋, third = the rest of distributed. The web client keeps a copy of
// this arithmetic (apps/desktop/client/activities/games) tested on the same table.
#pragma once

#include <cstdint>
#include <vector>

namespace quorvel::domains::games {

inline constexpr std::int64_t kDefaultEntryFee = 20;

struct Prizes {
  std::int64_t pot = 0;          // players × fee
  std::int64_t distributed = 0;  // what the podium shares; the rest is the house's and is destroyed
  std::int64_t first = 0;
  std::int64_t second = 0;
  std::int64_t third = 0;
};

// The prizes for `players` players who paid `fee` each (both ≥ 0).
Prizes calculate_prizes(std::int64_t players, std::int64_t fee);

// What each place is paid when `players` players finished: the first min(players, 3) shares; the
// shares of places nobody holds are not paid (they stay with the house, like the 30 %).
std::vector<std::int64_t> podium_payouts(std::int64_t players, std::int64_t fee);

}  // namespace quorvel::domains::games
