// The notifications domain's part of the demo organisation: one notification of every type for
// the members who show the product, most of them read.
#pragma once

#include "domains/demo/demo_seed.h"

namespace quorvel::domains {

Status add_notifications_demo(demo::DemoSeed& seed);

}  // namespace quorvel::domains
