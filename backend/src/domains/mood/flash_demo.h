// The demo organisation's flash moods: one running, four closed with their results.
#pragma once

#include "domains/demo/demo_seed.h"

namespace quorvel::domains {

Status add_flash_demo(demo::DemoSeed& seed);

}  // namespace quorvel::domains
