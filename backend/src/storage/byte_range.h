// The single byte range of an HTTP "Range" header (RFC 9110 §14).
#pragma once

#include <cstdint>
#include <string_view>

namespace quorvel::storage {

struct ByteRange {
  enum class Kind {
    kWhole,          // no usable Range header: answer 200 with everything
    kPartial,        // answer 206 with [first, first + length)
    kUnsatisfiable,  // answer 416
  };
  Kind kind = Kind::kWhole;
  std::uint64_t first = 0;
  std::uint64_t length = 0;
};

// Reads `header` ("bytes=0-99", "bytes=100-", "bytes=-50") against a content of `size` bytes.
// An absent or malformed header, another unit, or several ranges ask for the whole content; a
// range that starts at or after the end is unsatisfiable; a last position past the end is cut.
ByteRange parse_byte_range(std::string_view header, std::uint64_t size);

}  // namespace quorvel::storage
