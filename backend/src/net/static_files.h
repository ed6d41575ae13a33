// Serves the web client's static export for web deployments.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::net {

struct StaticFile {
  std::filesystem::path path;
  bool is_not_found_page = false;  // the export's 404.html, answered with status 404
};

// Maps a request target ("/history?x=1") to a file of the export: the exact file, then
// "<path>.html", then "<path>/index.html", else the export's "404.html". Targets that would
// leave the root (.., encoded slashes, NUL) resolve to the not-found page as well.
std::optional<StaticFile> resolve_static_file(const std::filesystem::path& root,
                                              std::string_view target);

// Content type from the file extension; "application/octet-stream" when unknown.
std::string_view content_type_for(const std::filesystem::path& path);

// Percent-decodes a path; returns nothing for malformed escapes.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace quorvel::net
