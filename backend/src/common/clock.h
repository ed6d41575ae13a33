// The wall clock, as the server records times: whole seconds or microseconds since 1970-01-01 UTC.
#pragma once

#include <cstdint>

namespace quorvel {

inline constexpr std::int64_t kSecondsPerDay = 86400;

std::int64_t epoch_seconds();
std::int64_t epoch_micros();

}  // namespace quorvel
