#pragma once

#include <string_view>

namespace quorvel::host {

// The MIME type served for an embedded file, from its extension (case-insensitive);
// "application/octet-stream" when the extension is unknown.
std::string_view ContentTypeForPath(std::string_view path);

}  // namespace quorvel::host
