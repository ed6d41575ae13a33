// Test names show parameter cases in plain characters: ctest lists them, and raw bytes would vary
// between builds and garble the list.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace quorvel::storage {

inline std::string printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    out += (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '=' || c == '-' || c == ',')
               ? c
               : '_';
  }
  return out;
}

}  // namespace quorvel::storage
