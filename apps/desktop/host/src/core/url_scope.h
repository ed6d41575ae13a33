#pragma once

#include <string_view>

namespace quorvel::host {

// Whether the external opener may hand `url` to the system: only addresses beginning with
// "mailto:", "tel:", "http://" or "https://" (scheme compared without regard to case).
bool IsOpenableUrl(std::string_view url);

}  // namespace quorvel::host
