#include "store/path.h"

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace quorvel::store {

std::vector<std::string> split_segments(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const auto slash = text.find('/', start);
    parts.emplace_back(
        text.substr(start, slash == std::string_view::npos ? text.npos : slash - start));
    if (slash == std::string_view::npos) return parts;
    start = slash + 1;
  }
}

std::string_view ResourcePath::collection() const {
  if (!is_document()) return text;
  return std::string_view(text).substr(0, text.size() - segments.back().size() - 1);
}

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if ((c & 0xE0) == 0xC0) {
      length = 2;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      code = c & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      code = (code << 6) | (d & 0x3F);
    }
    static constexpr std::array<std::uint32_t, 5> kMinimum{0, 0, 0x80, 0x800, 0x10000};
    if (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

Status check_segment(std::string_view segment) {
  if (segment.empty()) return invalid_argument("Chemin invalide : segment vide.");
  if (segment == "." || segment == "..") {
    return invalid_argument("Chemin invalide : segment « . » ou « .. ».");
  }
  if (segment.size() > kMaxSegmentBytes)
    return invalid_argument("Chemin invalide : segment trop long.");
  if (segment.size() >= 4 && segment.starts_with("__") && segment.ends_with("__")) {
    return invalid_argument("Chemin invalide : segment réservé.");
  }
  for (const char ch : segment) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '/' || c < 0x20 || c == 0x7f) {
      return invalid_argument("Chemin invalide : caractère interdit.");
    }
  }
  if (!is_valid_utf8(segment)) return invalid_argument("Chemin invalide : UTF-8 incorrect.");
  return Status::Ok();
}

Result<ResourcePath> parse_path(std::string_view text) {
  if (text.empty()) return invalid_argument("Chemin invalide : vide.");
  if (text.size() > kMaxPathBytes) return invalid_argument("Chemin invalide : trop long.");
  ResourcePath path;
  path.text = std::string(text);
  std::size_t start = 0;
  while (true) {
    const auto slash = text.find('/', start);
    const auto segment =
        text.substr(start, slash == std::string_view::npos ? text.npos : slash - start);
    if (auto status = check_segment(segment); !status.ok()) return status;
    path.segments.emplace_back(segment);
    if (path.segments.size() > kMaxSegments)
      return invalid_argument("Chemin invalide : trop de segments.");
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return path;
}

Result<ResourcePath> parse_document_path(std::string_view text) {
  auto path = parse_path(text);
  if (path.ok() && !path->is_document()) {
    return invalid_argument("Chemin de document attendu (nombre pair de segments) : " +
                            std::string(text));
  }
  return path;
}

Result<ResourcePath> parse_collection_path(std::string_view text) {
  auto path = parse_path(text);
  if (path.ok() && path->is_document()) {
    return invalid_argument("Chemin de collection attendu (nombre impair de segments) : " +
                            std::string(text));
  }
  return path;
}

std::string generate_id() {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string id;
  id.reserve(20);
  std::array<unsigned char, 64> bytes{};
  while (id.size() < 20) {
    if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("no random source");
    }
    for (const unsigned char b : bytes) {
      // 248 = 4 * 62: rejecting larger bytes keeps every character equally likely.
      if (b < 248 && id.size() < 20) id += kAlphabet[b % 62];
    }
  }
  return id;
}

}  // namespace quorvel::store
