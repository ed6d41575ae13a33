/*
 * Compares each byte with explicit ASCII ranges, so the result does not depend on the locale and
 * accented letters fail.
 */
#include "common/plain_id.h"

#include <algorithm>

namespace quorvel {

bool is_plain_id(std::string_view id, std::size_t max_length) {
  return !id.empty() && id.size() <= max_length && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

}  // namespace quorvel
