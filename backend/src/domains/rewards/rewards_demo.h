// The rewards domain's part of the demo organisation: a welcome credit for every member.
#pragma once

#include "domains/demo/demo_seed.h"

namespace quorvel::domains {

Status add_rewards_demo(demo::DemoSeed& seed);

}  // namespace quorvel::domains
