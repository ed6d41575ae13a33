/*
 * Turns a Range header and a content size into the bytes to send. The unit and separators are
 * checked first, then a suffix range and a range with a start take separate branches. Input that
 * cannot be parsed falls back to the whole content, while a well-formed range that selects no byte
 * is unsatisfiable.
 */
#include "storage/byte_range.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace quorvel::storage {

namespace {

std::optional<std::uint64_t> parse_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing characters such as the x in "5x", signs, and values beyond 64 bits all count as
  // unparsable.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

ByteRange parse_byte_range(std::string_view header, std::uint64_t size) {
  const ByteRange whole;
  constexpr std::string_view kUnit = "bytes=";
  header = trim(header);
  if (!header.starts_with(kUnit)) return whole;
  const auto spec = trim(header.substr(kUnit.size()));
  if (spec.find(',') != std::string_view::npos) return whole;
  const auto dash = spec.find('-');
  if (dash == std::string_view::npos) return whole;
  const auto first_text = trim(spec.substr(0, dash));
  const auto last_text = trim(spec.substr(dash + 1));
  const ByteRange unsatisfiable{ByteRange::Kind::kUnsatisfiable, 0, 0};

  if (first_text.empty()) {  // suffix: the last N bytes
    const auto suffix = parse_number(last_text);
    if (!suffix) return whole;
    if (*suffix == 0 || size == 0) return unsatisfiable;
    // min keeps size - length from wrapping: the last 5000 of 1000 bytes become first 0, length
    // 1000.
    const auto length = std::min(*suffix, size);
    return {ByteRange::Kind::kPartial, size - length, length};
  }
  const auto first = parse_number(first_text);
  if (!first) return whole;
  // An empty content has no last position, and size - 1 would wrap around.
  std::uint64_t last = size == 0 ? 0 : size - 1;
  if (!last_text.empty()) {
    const auto given = parse_number(last_text);
    if (!given || *given < *first) return whole;
    last = std::min(last, *given);
  }
  if (*first >= size) return unsatisfiable;
  // For "bytes=900-2000" of 1000 bytes, last is cut to 999 and the length is 100.
  return {ByteRange::Kind::kPartial, *first, last - *first + 1};
}

}  // namespace quorvel::storage
