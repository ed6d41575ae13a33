#pragma once

#include <string_view>

namespace quorvel::host {

// Whether a page in the window labelled `window_label` may call `command`.
// The host's own `set_badge_count` is allowed everywhere; every granted operation applies to
// the window labelled "main" only; everything else is refused.
bool IsCommandAllowed(std::string_view window_label, std::string_view command);

}  // namespace quorvel::host
