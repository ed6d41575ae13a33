/*
 * Picks a MIME type by searching a fixed table for the text after the last dot of the file name.
 */
#include "core/content_type.h"

#include <array>
#include <string>
#include <utility>

namespace quorvel::host {
namespace {

// Keys must be lower case, since only the path's extension is converted. The size must match the
// rows: more rows fail to compile, and fewer leave empty pairs that a name ending in "." would
// match.
constexpr std::array<std::pair<std::string_view, std::string_view>, 31> kTypes{{
    {"html", "text/html"},        {"htm", "text/html"},
    {"js", "text/javascript"},    {"mjs", "text/javascript"},
    {"css", "text/css"},          {"json", "application/json"},
    {"map", "application/json"},  {"webmanifest", "application/manifest+json"},
    {"txt", "text/plain"},        {"xml", "application/xml"},
    {"svg", "image/svg+xml"},     {"png", "image/png"},
    {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},         {"webp", "image/webp"},
    {"avif", "image/avif"},       {"ico", "image/x-icon"},
    {"woff", "font/woff"},        {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},          {"otf", "font/otf"},
    {"mp3", "audio/mpeg"},        {"wav", "audio/wav"},
    {"ogg", "audio/ogg"},         {"m4a", "audio/mp4"},
    {"mp4", "video/mp4"},         {"webm", "video/webm"},
    {"wasm", "application/wasm"}, {"pdf", "application/pdf"},
    {"csv", "text/csv"},
}};

}  // namespace

std::string_view ContentTypeForPath(std::string_view path) {
  // Looking for the dot only after the last slash keeps folder names out: "v1.2/data" has no
  // extension, and "app.min.js" gives "js".
  size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string ext(name.substr(dot + 1));
  // Converts ASCII letters only, so the result does not depend on the locale.
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& [known, type] : kTypes) {
    if (ext == known) return type;
  }
  return "application/octet-stream";
}

}  // namespace quorvel::host
