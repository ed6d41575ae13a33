// Identifiers that can stand anywhere unescaped (document ids, uids, tokens, file names): ASCII
// letters, digits, "-" and "_".
#pragma once

#include <cstddef>
#include <string_view>

namespace quorvel {

// Non-empty, at most `max_length` bytes, only letters, digits, "-" and "_".
bool is_plain_id(std::string_view id, std::size_t max_length);

}  // namespace quorvel
