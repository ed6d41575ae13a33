#include "store/value.h"

#include "common/clock.h"

#include <cmath>
#include <compare>

namespace quorvel::store {

namespace {

int type_rank(const Value& v) {
  switch (v.type()) {
    case Value::Type::kNull:
      return 1;
    case Value::Type::kBoolean:
      return 2;
    case Value::Type::kNumber:
      return 3;
    case Value::Type::kTimestamp:
      return 4;
    case Value::Type::kString:
      return 5;
    case Value::Type::kArray:
      return 6;
    case Value::Type::kMap:
      return 7;
    case Value::Type::kTransform:
      return 8;
  }
  return 8;
}

int sign(long double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

int compare_numbers(const Value& a, const Value& b) {
  if (a.is_integer() && b.is_integer()) {
    return a.as_integer() < b.as_integer() ? -1 : (a.as_integer() > b.as_integer() ? 1 : 0);
  }
  const long double x = a.is_integer() ? static_cast<long double>(a.as_integer()) : a.as_double();
  const long double y = b.is_integer() ? static_cast<long double>(b.as_integer()) : b.as_double();
  return sign(x - y);
}

}  // namespace

Timestamp Timestamp::from_micros(std::int64_t micros) {
  std::int64_t seconds = micros / 1'000'000;
  std::int64_t rest = micros % 1'000'000;
  if (rest < 0) {
    rest += 1'000'000;
    --seconds;
  }
  return {seconds, static_cast<std::int32_t>(rest * 1000)};
}

Timestamp Timestamp::now() { return from_micros(epoch_micros()); }

Value::Type Value::type() const {
  switch (v_.index()) {
    case 0:
      return Type::kNull;
    case 1:
      return Type::kBoolean;
    case 2:
    case 3:
      return Type::kNumber;
    case 4:
      return Type::kTimestamp;
    case 5:
      return Type::kString;
    case 6:
      return Type::kArray;
    case 7:
      return Type::kMap;
    default:
      return Type::kTransform;
  }
}

double Value::as_double() const {
  if (is_integer()) return static_cast<double>(as_integer());
  return std::get<double>(v_);
}

int compare(const Value& a, const Value& b) {
  const int ra = type_rank(a);
  const int rb = type_rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  switch (a.type()) {
    case Value::Type::kNull:
      return 0;
    case Value::Type::kBoolean:
      return static_cast<int>(a.as_bool()) - static_cast<int>(b.as_bool());
    case Value::Type::kNumber:
      return compare_numbers(a, b);
    case Value::Type::kTimestamp: {
      const auto c = a.as_timestamp() <=> b.as_timestamp();
      return std::is_lt(c) ? -1 : (std::is_gt(c) ? 1 : 0);
    }
    case Value::Type::kString: {
      const int c = a.as_string().compare(b.as_string());
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case Value::Type::kArray: {
      const auto& x = a.as_array();
      const auto& y = b.as_array();
      for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        if (const int c = compare(x[i], y[i]); c != 0) return c;
      }
      return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
    }
    case Value::Type::kMap: {
      const auto& x = a.as_map();
      const auto& y = b.as_map();
      auto i = x.begin();
      auto j = y.begin();
      for (; i != x.end() && j != y.end(); ++i, ++j) {
        if (const int c = i->first.compare(j->first); c != 0) return c < 0 ? -1 : 1;
        if (const int c = compare(i->second, j->second); c != 0) return c;
      }
      return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
    }
    case Value::Type::kTransform:
      return 0;
  }
  return 0;
}

}  // namespace quorvel::store
