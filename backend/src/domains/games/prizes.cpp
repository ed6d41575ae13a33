/*
 * Splits the entry fees into three whole-number shares and keeps as many as there are players, up
 * to three.
 */
#include "domains/games/prizes.h"

#include <algorithm>

namespace quorvel::domains::games {

Prizes calculate_prizes(std::int64_t players, std::int64_t fee) {
  Prizes prizes;
  prizes.pot = std::max<std::int64_t>(players, 0) * std::max<std::int64_t>(fee, 0);
  prizes.distributed = prizes.pot * 7 / 10;
  prizes.first = prizes.distributed / 2;
  prizes.second = prizes.distributed * 3 / 10;
  // Takes the rounding remainder, so the shares add up exactly: 180 gives 126, then 63, 37 and 26.
  prizes.third = prizes.distributed - prizes.first - prizes.second;
  return prizes;
}

std::vector<std::int64_t> podium_payouts(std::int64_t players, std::int64_t fee) {
  const auto prizes = calculate_prizes(players, fee);
  std::vector<std::int64_t> paid{prizes.first, prizes.second, prizes.third};
  paid.resize(static_cast<std::size_t>(std::clamp<std::int64_t>(players, 0, 3)));
  return paid;
}

}  // namespace quorvel::domains::games
