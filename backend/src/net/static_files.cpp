/*
 * Maps request targets to files of an export directory and chooses their content type. A target
 * loses its query, is percent-decoded, has its segments checked, and is then tried against several
 * file names in turn. When no candidate fits, the export's own 404 page is used if there is one.
 */
#include "net/static_files.h"

#include <array>
#include <system_error>
#include <utility>

namespace quorvel::net {
namespace fs = std::filesystem;

namespace {

// Returns -1 for a character that is no hex digit, which percent_decode takes as a malformed
// escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_file(const fs::path& path) {
  // The error_code overload makes a missing or unreadable path a plain false instead of an
  // exception.
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// True when every segment is a plain name: no "..", ".", backslash or NUL.
bool is_safe_relative(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    // The last segment has no slash after it, so npos is clamped to the length. For "a/b" the
    // segments end at 1 and 3, and start = 4 ends the loop.
    const auto end = std::min(path.find('/', start), path.size());
    const auto segment = path.substr(start, end - start);
    if (segment == "." || segment == "..") return false;
    if (segment.find('\\') != std::string_view::npos) return false;
    if (segment.find('\0') != std::string_view::npos) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must exist: "%4" is rejected, while "%41" gives 4 * 16 + 1 = 65, the letter A.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_value(text[i + 1]);
    const int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    // Skips the two digits; the loop's own increment passes the percent sign.
    i += 2;
  }
  return out;
}

std::optional<StaticFile> resolve_static_file(const fs::path& root, std::string_view target) {
  const StaticFile not_found{root / "404.html", true};
  const auto not_found_or_none = [&]() -> std::optional<StaticFile> {
    // An export without a 404.html yields nullopt, leaving the answer to the calling code.
    if (is_file(not_found.path)) return not_found;
    return std::nullopt;
  };

  // Cut before decoding, so an encoded "%3F" stays part of the file name instead of starting a
  // query.
  auto path = target.substr(0, target.find_first_of("?#"));
  const auto decoded = percent_decode(path);
  if (!decoded || decoded->empty() || decoded->front() != '/') return not_found_or_none();
  std::string relative = decoded->substr(1);
  while (!relative.empty() && relative.back() == '/') relative.pop_back();
  // Runs on the decoded text, so "%2e%2e" is recognised as "..".
  if (!is_safe_relative(relative)) return not_found_or_none();

  // The target "/" is empty by now and stands for the front page.
  if (relative.empty()) relative = "index.html";
  const std::array candidates{root / relative, root / (relative + ".html"),
                              root / relative / "index.html"};
  for (const auto& candidate : candidates) {
    // Directories do not count as files, so a folder "history" does not hide "history.html".
    if (is_file(candidate)) return StaticFile{candidate, false};
  }
  return not_found_or_none();
}

std::string_view content_type_for(const fs::path& path) {
  static const std::array<std::pair<std::string_view, std::string_view>, 20> types{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".mp3", "audio/mpeg"},
      {".wav", "audio/wav"},
      {".ogg", "audio/ogg"},
      {".txt", "text/plain; charset=utf-8"},
      {".webmanifest", "application/manifest+json"},
  }};
  // Only the last suffix counts: "app.min.js" gives ".js".
  const auto extension = path.extension().string();
  for (const auto& [suffix, type] : types) {
    if (extension == suffix) return type;
  }
  return "application/octet-stream";
}

}  // namespace quorvel::net
