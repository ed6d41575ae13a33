#pragma once

#include <string_view>

namespace quorvel::host {

// The packed web client export linked into this executable (see tools/pack_assets.cpp).
std::string_view EmbeddedExport();

}  // namespace quorvel::host
