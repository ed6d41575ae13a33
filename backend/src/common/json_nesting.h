// How deeply JSON text nests, read from the raw text: a body is measured before it is parsed, so
// that nothing is built, copied or walked for one that nests too deeply.
#pragma once

#include <string_view>

namespace quorvel {

// Nesting allowed in a request body or a WebSocket message: a value's 32 levels (docs/protocol.md
// §3), the `$map` and transform wrappers that may sit at each of them, and the message around
// them all fit; deeper text is refused before it is parsed.
constexpr int kMaxJsonDepth = 100;

// False when an array or object of `text` opens more than `max_depth` levels deep. Brackets inside
// strings do not count. One pass, no allocation, no recursion; exact for valid JSON, and for
// invalid JSON exact up to the first place where a parser would stop.
bool json_nesting_within(std::string_view text, int max_depth);

}  // namespace quorvel
