// The podium's prizes in whole coins, against results worked out by hand.
#include "domains/games/prizes.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvel::domains::games {
namespace {

// First gets half of the distributed sum and second 30 %, both rounded down; third takes what is
// left.
struct Case {
  std::int64_t players;
  std::int64_t fee;
  std::int64_t distributed, first, second, third;
};

TEST(Prizes, PotsAgainstExactIntegerResults) {
  // For 13 × 15 = 195, 70 % is 136.5, so 136 coins are shared out: 68, then 40 from 40.8, then the
  // remaining 28.
  const std::vector<Case> cases = {
      {0, 20, 0, 0, 0, 0},
      {1, 20, 14, 7, 4, 3},
      {2, 20, 28, 14, 8, 6},
      {6, 20, 84, 42, 25, 17},
      {7, 20, 98, 49, 29, 20},
      // 180 × 0.7 is 125.99999999999999 in binary floating point: a floor of it pays 125.
      {9, 20, 126, 63, 37, 26},
      {10, 20, 140, 70, 42, 28},
      {3, 7, 14, 7, 4, 3},
      {13, 15, 136, 68, 40, 28},
      {1000, 20, 14000, 7000, 4200, 2800},
      {1001, 33, 23123, 11561, 6936, 4626},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.players) + " × " + std::to_string(c.fee));
    const auto prizes = calculate_prizes(c.players, c.fee);
    EXPECT_EQ(prizes.pot, c.players * c.fee);
    EXPECT_EQ(prizes.distributed, c.distributed);
    EXPECT_EQ(prizes.first, c.first);
    EXPECT_EQ(prizes.second, c.second);
    EXPECT_EQ(prizes.third, c.third);
    // Rounding may neither lose a coin nor add one.
    EXPECT_EQ(prizes.first + prizes.second + prizes.third, prizes.distributed);
  }
}

TEST(Prizes, EveryPotOfWholePlayersSharesExactlySeventyPercentRoundedDown) {
  for (std::int64_t players = 0; players <= 2000; ++players) {
    for (const std::int64_t fee : {1, 5, 10, 20, 25, 50}) {
      const auto prizes = calculate_prizes(players, fee);
      // 10 × distributed ≤ 7 × pot < 10 × (distributed + 1), without any floating point.
      ASSERT_LE(10 * prizes.distributed, 7 * prizes.pot);
      // For a pot of 180, 126 passes with 1260 ≤ 1260 < 1270, while 125 would fail here because
      // 1260 is not below 1260.
      ASSERT_LT(7 * prizes.pot, 10 * (prizes.distributed + 1));
      ASSERT_GE(prizes.first, prizes.second);
    }
  }
}

TEST(Prizes, PlacesNobodyHoldsAreNotPaid) {
  EXPECT_EQ(podium_payouts(0, 20), std::vector<std::int64_t>{});
  // Of the 28 coins, 14 and 8 are paid; the third share of 6 isn't passed on to the two players.
  EXPECT_EQ(podium_payouts(2, 20), (std::vector<std::int64_t>{14, 8}));
  EXPECT_EQ(podium_payouts(9, 20), (std::vector<std::int64_t>{63, 37, 26}));
}

}  // namespace
}  // namespace quorvel::domains::games
