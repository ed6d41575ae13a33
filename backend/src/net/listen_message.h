// The messages a live-query client sends (docs/protocol.md §7), read and checked apart from any
// connection: what the connection then does depends only on the result.
#pragma once

#include "common/status.h"
#include "realtime/listen_hub.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::net {

struct ClientMessage {
  enum class Kind { kInvalid, kPing, kAuth, kRenew, kListen, kUnlisten };
  Kind kind = Kind::kInvalid;
  // kInvalid: why, answered without a target id. kListen: why the target cannot be opened,
  // answered with its id (ok when `target` is set).
  Status error;
  std::optional<std::string> token;            // kAuth, kRenew: the token, when it is text
  std::int64_t target_id = 0;                  // kListen, kUnlisten
  std::optional<realtime::TargetSpec> target;  // kListen
};

// Reads one text message. Nesting beyond kMaxJsonDepth is refused before it is parsed.
ClientMessage read_client_message(std::string_view text);

}  // namespace quorvel::net
