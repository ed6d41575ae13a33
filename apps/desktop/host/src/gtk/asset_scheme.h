#pragma once

#include <webkit2/webkit2.h>

#include "core/asset_pack.h"

namespace quorvel::host {

// Serves the embedded web client under quorvel-app://localhost/ on `context`.
// `pack` must outlive the context.
void RegisterAssetScheme(WebKitWebContext* context, const AssetPack* pack);

}  // namespace quorvel::host
