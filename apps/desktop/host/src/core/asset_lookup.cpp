/*
 * Turns the path of a page address into the name of an embedded file by trying a short list of
 * candidates against the caller's `exists`. Decoding happens once, after the trailing slash is
 * dropped.
 */
#include "core/asset_lookup.h"

namespace quorvel::host {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Needs two characters after the "%": "%41" becomes 4 * 16 + 1 = 65, "A", while a "%4" at the
    // end is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = HexValue(text[i + 1]);
      int lo = HexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::optional<std::string> ResolveAssetPath(std::string_view url_path,
                                            const std::function<bool(std::string_view)>& exists) {
  if (!url_path.empty() && url_path.back() == '/') url_path.remove_suffix(1);
  std::string path = PercentDecode(url_path);
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }
  // "/history" tries "history", "history.html", then "history/index.html". A path of "//" leaves
  // an empty name, which is skipped.
  for (const std::string& candidate : {path, path + ".html", path + "/index.html"}) {
    if (!candidate.empty() && exists(candidate)) return candidate;
  }
  if (exists("index.html")) return std::string("index.html");
  return std::nullopt;
}

}  // namespace quorvel::host
