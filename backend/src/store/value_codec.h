// The wire form of document values (docs/protocol.md §3): decoding with the limits every write
// path shares, compact encoding, and the JSON parser of the edge.
#pragma once

#include "common/json_nesting.h"
#include "common/status.h"
#include "store/value.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel::store {

constexpr int kMaxDepth = 32;
constexpr std::size_t kMaxKeyBytes = 1500;
// Elements of one write's $arrayUnion and $arrayRemove, all together.
constexpr std::size_t kMaxArrayTransformElements = 1000;

struct DecodeOptions {
  bool allow_transforms = false;
  // Transforms other than these kinds are refused even when transforms are allowed.
  bool allow_delete_field = false;
  // How deep the value sits in its document: an update's field path `a.b` puts it at depth 2.
  int depth = 0;
  // Elements that the $arrayUnion and $arrayRemove met from here on may still hold, all together
  // (each takes its share); refused beyond. Null: no such limit.
  std::size_t* array_elements_left = nullptr;
};

// Ok when `name` may be a map key in a document: non-empty, at most kMaxKeyBytes, UTF-8, and not
// reserved (`__…__`). Every write path checks its names with this, and reads decode stored
// documents with the same rule, so that nothing is written that cannot be read back.
Status check_field_name(std::string_view name);

// Decodes a wire value (see docs/protocol.md §3). Errors are invalid-argument or out-of-range.
Result<Value> decode_value(const nlohmann::json& json, const DecodeOptions& options = {});
// Decodes a document's data: a JSON object.
Result<Map> decode_map(const nlohmann::json& json, const DecodeOptions& options = {});

// Appends the compact wire encoding of a value (transforms are not encodable).
void encode_value(const Value& value, std::string& out);
void encode_map(const Map& map, std::string& out);
std::string encode_map(const Map& map);
// Appends a JSON string literal.
void encode_string(std::string_view text, std::string& out);
void encode_timestamp(Timestamp t, std::string& out);
// The wire form of the current time, as a reply's `readTime`.
std::string encode_read_time();

// Parses JSON text, refusing invalid UTF-8 and nesting deeper than max_depth. The nesting is
// measured on the text first (common/json_nesting.h): nothing is built for text nested too deeply,
// and every value this returns can be copied, compared or dumped without a deep recursion.
Result<nlohmann::json> parse_json(std::string_view text, int max_depth = kMaxJsonDepth);

}  // namespace quorvel::store
