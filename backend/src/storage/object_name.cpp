/*
 * Checks the names under which files are stored and cuts them into segments. A full check looks at
 * the length first, then walks the bytes one UTF-8 sequence at a time, then examines each segment;
 * the first rule broken decides the reason reported. A prefix passes through the same check once
 * its final slash is taken off. The functions keep no state, and a refusal carries the name it is
 * about.
 */
#include "storage/object_name.h"

#include <nlohmann/json.hpp>

#include <string>

namespace quorvel::storage {

namespace {

Status refuse(std::string_view name, std::string reason) {
  return Status{Code::kInvalidArgument, "Nom de fichier invalide : " + std::move(reason) + ".",
                nlohmann::json{{"name", std::string(name)}}};
}

// Length of the UTF-8 sequence starting at `text[i]`, or 0 when it is not a valid one
// (overlong forms, surrogates and code points above U+10FFFF included).
std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Bounds for the second byte, narrowed below for four lead bytes: E0 and F0 would otherwise
  // admit overlong forms, ED surrogates, and F4 code points above U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must come before the reads below, which would run past the end of a truncated sequence.
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::vector<std::string_view> split_object_name(std::string_view name) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  for (;;) {
    const auto slash = name.find('/', start);
    if (slash == std::string_view::npos) {
      // A slash at the end leaves an empty last segment: "a/" gives "a" and "", which
      // check_object_name then refuses.
      segments.push_back(name.substr(start));
      return segments;
    }
    segments.push_back(name.substr(start, slash - start));
    start = slash + 1;
  }
}

Status check_object_name(std::string_view name) {
  if (name.empty()) return refuse(name, "nom vide");
  if (name.size() > kMaxObjectNameBytes) return refuse(name, "nom trop long");
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F) return refuse(name, "caractère de contrôle");
    if (c == '\\') return refuse(name, "barre oblique inverse");
    const auto length = utf8_sequence_length(name, i);
    if (length == 0) return refuse(name, "UTF-8 invalide");
    i += length;
  }
  for (const auto segment : split_object_name(name)) {
    if (segment.empty()) return refuse(name, "segment vide");
    if (segment == "." || segment == "..") return refuse(name, "segment « . » ou « .. »");
    if (segment.size() > kMaxSegmentBytes) return refuse(name, "segment trop long");
  }
  return Status::Ok();
}

Status check_object_prefix(std::string_view prefix) {
  if (prefix.empty() || prefix.back() != '/') {
    return refuse(prefix, "un préfixe se termine par « / »");
  }
  // Since just one slash is removed, "a//" still ends in an empty segment and "/" becomes an empty
  // name; both are refused.
  return check_object_name(prefix.substr(0, prefix.size() - 1));
}

}  // namespace quorvel::storage
