// Range headers against a 10-byte content.
#include "storage/byte_range.h"

#include "storage/printable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>

namespace quorvel::storage {
namespace {

using Kind = ByteRange::Kind;

// Runs a table of Range headers through parse_byte_range and checks the kind of answer, plus the
// offset and length when part of the content is to be sent. Each row becomes its own test, named
// in failures by its header and content size.
struct RangeCase {
  std::string header;
  std::uint64_t size;
  Kind kind;
  std::uint64_t first = 0;
  std::uint64_t length = 0;
};

// GoogleTest finds this overload through the namespace of RangeCase, so it must stay in the same
// one.
void PrintTo(const RangeCase& c, std::ostream* out) {
  *out << "\"" << printable(c.header) << "\" of " << c.size;
}

class ByteRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ByteRangeTest, Parses) {
  const auto& c = GetParam();
  const auto range = parse_byte_range(c.header, c.size);
  EXPECT_EQ(range.kind, c.kind) << c.header;
  // The other kinds carry no range to compare, and their rows leave first and length at zero.
  if (c.kind == Kind::kPartial) {
    EXPECT_EQ(range.first, c.first) << c.header;
    EXPECT_EQ(range.length, c.length) << c.header;
  }
}

// Ends are inclusive and clipped to the content: "bytes=2-99" of 10 gives bytes 2 to 9, length 8.
// A suffix counts from the end, so "bytes=-3" starts at 7. Malformed, reversed, multiple or
// overflowing ranges fall back to the whole content instead of an error.
INSTANTIATE_TEST_SUITE_P(
    Headers, ByteRangeTest,
    ::testing::Values(RangeCase{"bytes=0-3", 10, Kind::kPartial, 0, 4},
                      RangeCase{"bytes=9-9", 10, Kind::kPartial, 9, 1},
                      RangeCase{"bytes=4-", 10, Kind::kPartial, 4, 6},
                      RangeCase{"bytes=2-99", 10, Kind::kPartial, 2, 8},
                      RangeCase{"bytes=-3", 10, Kind::kPartial, 7, 3},
                      RangeCase{"bytes=-30", 10, Kind::kPartial, 0, 10},
                      RangeCase{"bytes=10-", 10, Kind::kUnsatisfiable},
                      RangeCase{"bytes=-0", 10, Kind::kUnsatisfiable},
                      RangeCase{"bytes=0-", 0, Kind::kUnsatisfiable},
                      RangeCase{"", 10, Kind::kWhole}, RangeCase{"bytes=5-2", 10, Kind::kWhole},
                      RangeCase{"bytes=0-1,4-5", 10, Kind::kWhole},
                      RangeCase{"items=0-1", 10, Kind::kWhole},
                      RangeCase{"bytes=a-b", 10, Kind::kWhole},
                      RangeCase{"bytes=-", 10, Kind::kWhole},
                      RangeCase{"bytes=99999999999999999999-", 10, Kind::kWhole}));

}  // namespace
}  // namespace quorvel::storage
