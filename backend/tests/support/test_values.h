// Values that tests across the suite share.
#pragma once

#include <cstdint>

namespace quorvel::testing {

inline constexpr std::int64_t kDay = 86400;
// The password of the accounts tests create.
inline constexpr const char* kTestPassword = "Motdepasse-solide-1";

}  // namespace quorvel::testing
