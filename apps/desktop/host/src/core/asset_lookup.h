#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::host {

// Maps the path of a page address (query and fragment already removed, still percent-encoded)
// to the embedded file that answers it:
//   drop one trailing "/", percent-decode; "" means "index.html", else drop the leading "/";
//   try the path, then path + ".html", then path + "/index.html", then "index.html".
// Returns nothing only when not even "index.html" exists.
std::optional<std::string> ResolveAssetPath(std::string_view url_path,
                                            const std::function<bool(std::string_view)>& exists);

// Decodes %XX sequences; malformed sequences are kept as they are.
std::string PercentDecode(std::string_view text);

}  // namespace quorvel::host
