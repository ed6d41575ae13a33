// What bounds a peer gift: the organisation's `dovovodiRettings` (amounts and gifts per day) and
// the sender's wallet bookkeeping (`lastGiftDate`, `giftsToday`). Read by the write rule, which
// refuses a gift at once, and by the completion, which checks again when the coins move.
#pragma once

#include "store/store.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quorvel::domains::gifts {

inline constexpr std::size_t kMaxGiftMessage = 500;  // characters

struct GiftSettings {
  std::int64_t min_amount = 1;
  std::int64_t max_amount = 100;
  std::int64_t per_day = 0;  // 0: no daily limit
};

// The organisation's settings, with the defaults above for what is missing or malformed.
GiftSettings gift_settings_of(const store::Map* organisation);

// "YYYY-MM-DD" of a time in seconds, in UTC.
std::string utc_day(std::int64_t seconds);

// Gifts the sender completed on `day` according to their wallet.
std::int64_t gifts_on(const store::Map* wallet, const std::string& day);

// The sender's balance: the wallet's, else the profile's copy, else 0.
std::int64_t balance_of(const store::Map* wallet, const store::Map* profile);

// Why a gift of `amount` is refused, or nothing: amount out of bounds, balance too low, daily
// limit reached. French, shown as is.
std::optional<std::string> gift_refusal(const GiftSettings& settings, std::int64_t amount,
                                        std::int64_t balance, std::int64_t gifts_today);

// True for a member of the organisation whose profile is not deactivated.
bool is_active_member(const store::Document& profile);

}  // namespace quorvel::domains::gifts
