// The demo organisation's gifts: a few completed peer gifts on the wall, an open cagnotte with
// contributions and a sent one with its thank-you. Paid through the same code as members' gifts,
// under fixed ids, so a second run moves nothing.
#pragma once

#include "domains/demo/demo_seed.h"

namespace quorvel::domains {

Status add_gifts_demo(demo::DemoSeed& seed);

}  // namespace quorvel::domains
