// libFuzzer target for the decoders that read client input: JSON values, paths, writes and queries.
#include "store/field_path.h"
#include "store/path.h"
#include "store/query.h"
#include "store/value.h"
#include "store/value_codec.h"
#include "store/write.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace quorvel::store;

// The path parser gets the raw bytes, and the other decoders get the JSON parsed from them. Most
// results are thrown away, since the point is that no input may crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)parse_path(text);
  auto json = parse_json(text);
  if (!json.ok()) return 0;
  (void)decode_value(*json, {.allow_transforms = true, .allow_delete_field = true});
  // Decoded here without transforms or field deletion, so that what comes out is a plain value
  // that can be encoded again.
  if (auto value = decode_value(*json); value.ok()) {
    std::string out;
    encode_value(*value, out);
    // What we encode must decode to an equal value.
    auto again = parse_json(out);
    // A trap ends the process, which libFuzzer reports together with the input that caused it.
    if (!again.ok()) __builtin_trap();
    auto back = decode_value(*again);
    if (!back.ok() || compare(*value, *back) != 0) __builtin_trap();
  }
  (void)decode_field_path(*json);
  // Accepted queries run against an empty document, so each field they name is missing.
  if (auto query = decode_query(*json); query.ok()) {
    Map empty;
    const DocumentView document{"id", &empty};
    (void)matches(*query, document);
    (void)after_cursor(*query, document);
    (void)query->canonical();
  }
  // An accepted write is applied both to an existing empty document and to none at all, the null
  // case.
  if (auto write = decode_write(*json); write.ok()) {
    Map current;
    (void)apply_write(*write, &current, Timestamp{1, 0});
    (void)apply_write(*write, nullptr, Timestamp{1, 0});
  }
  return 0;
}
