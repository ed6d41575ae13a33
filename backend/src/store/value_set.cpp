/*
 * Hashes a value recursively, starting from its type and mixing in its contents, so that a
 * ValueSet can find equal values by hash. Integers and doubles share one type and meet in one hash
 * wherever they can be equal. A change to `equals` needs a matching change here.
 */
#include "store/value_set.h"

#include <bit>
#include <cstdint>
#include <functional>
#include <string_view>

namespace quorvel::store {

namespace {

std::size_t combine(std::size_t seed, std::size_t hash) {
  return seed ^ (hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

std::size_t hash_double(double d) {
  if (d == 0) d = 0;  // -0.0 == 0.0
  return std::hash<std::uint64_t>{}(std::bit_cast<std::uint64_t>(d));
}

// An integer equals a double only when the double holds exactly that integer: such integers hash
// as that double, the others (beyond 2^53, not representable) as themselves.
std::size_t hash_integer(std::int64_t i) {
  // The bound is tested before the cast back because the largest int64 rounds up to 2^63, which no
  // int64 can hold. 9007199254740993 (2^53 + 1) rounds to 9007199254740992, fails the comparison
  // and is hashed as an integer.
  constexpr double kTwoTo63 = 9223372036854775808.0;
  const auto d = static_cast<double>(i);
  if (d < kTwoTo63 && static_cast<std::int64_t>(d) == i) return hash_double(d);
  return combine(0x51ed27, std::hash<std::int64_t>{}(i));
}

}  // namespace

std::size_t hash_value(const Value& value) {
  const auto type = static_cast<std::size_t>(value.type());
  switch (value.type()) {
    case Value::Type::kNull:
    case Value::Type::kTransform:
      return type;
    case Value::Type::kBoolean:
      return combine(type, value.as_bool() ? 1 : 0);
    case Value::Type::kNumber:
      return combine(type, value.is_integer() ? hash_integer(value.as_integer())
                                              : hash_double(value.as_double()));
    case Value::Type::kTimestamp: {
      const auto t = value.as_timestamp();
      return combine(combine(type, std::hash<std::int64_t>{}(t.seconds)),
                     std::hash<std::int32_t>{}(t.nanos));
    }
    case Value::Type::kString:
      return combine(type, std::hash<std::string_view>{}(value.as_string()));
    case Value::Type::kArray: {
      std::size_t seed = combine(type, value.as_array().size());
      for (const auto& element : value.as_array()) seed = combine(seed, hash_value(element));
      return seed;
    }
    case Value::Type::kMap: {
      std::size_t seed = combine(type, value.as_map().size());
      // Mixing depends on order, so equal maps have to iterate their entries in the same order to
      // get equal hashes.
      for (const auto& [key, element] : value.as_map()) {
        seed = combine(seed, std::hash<std::string_view>{}(key));
        seed = combine(seed, hash_value(element));
      }
      return seed;
    }
  }
  return type;
}

}  // namespace quorvel::store
