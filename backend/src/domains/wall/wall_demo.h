// The demo organisation's wall: a week of posts, backend posts about wins and events, reactions,
// comment threads and mentions of the members who show the product.
#pragma once

#include "domains/demo/demo_seed.h"

namespace quorvel::domains {

Status add_wall_demo(demo::DemoSeed& seed);

}  // namespace quorvel::domains
