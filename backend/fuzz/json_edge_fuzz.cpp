// libFuzzer target for the JSON edge: the nesting pre-scan and the depth-limited parser that
// every request body and WebSocket message goes through, then the decoders behind them.
// Checks that the pre-scan measures valid JSON exactly, that nothing deeper than the limit is
// ever parsed, and that what is accepted can be copied and dumped (recursive in the library).
#include "common/json_nesting.h"
#include "store/query.h"
#include "store/value.h"
#include "store/value_codec.h"
#include "store/write.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace quorvel::store;
using quorvel::json_nesting_within;
using quorvel::kMaxJsonDepth;

namespace {

// The nesting depth of valid JSON as the library's own (iterative) SAX parser sees it; -1 when
// the text is not JSON.
struct DepthCounter : nlohmann::json_sax<nlohmann::json> {
  int depth = 0;
  int deepest = 0;
  bool open() {
    deepest = std::max(deepest, ++depth);
    return true;
  }
  bool close() {
    --depth;
    return true;
  }
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return open(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }
};

int sax_depth(std::string_view text) {
  // The library ends its input at a NUL byte; JSON has none.
  if (text.find('\0') != std::string_view::npos) return -1;
  DepthCounter counter;
  const bool valid = nlohmann::json::sax_parse(text.begin(), text.end(), &counter,
                                               nlohmann::json::input_format_t::json, true);
  return valid ? counter.deepest : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const int depth = sax_depth(text);
  if (depth >= 0) {
    // Exact on valid JSON: within its own depth, beyond one level less.
    if (!json_nesting_within(text, depth)) __builtin_trap();
    if (depth > 0 && json_nesting_within(text, depth - 1)) __builtin_trap();
  }
  auto json = parse_json(text);
  if (!json.ok()) {
    if (depth >= 0 && depth <= kMaxJsonDepth && is_valid_utf8(text)) __builtin_trap();
    return 0;
  }
  if (depth < 0 || depth > kMaxJsonDepth) __builtin_trap();
  // What the edge does with an accepted body: copy it (callables), dump it (answers), decode it.
  const nlohmann::json copy = *json;
  (void)copy.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (json->is_object()) {
    (void)decode_map(*json, {.allow_transforms = true, .allow_delete_field = true});
    if (const auto writes = json->find("writes"); writes != json->end() && writes->is_array()) {
      for (const auto& write : *writes) (void)decode_write(write);
    }
    if (const auto query = json->find("query"); query != json->end()) (void)decode_query(*query);
  }
  return 0;
}
