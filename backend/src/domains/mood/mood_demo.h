// The mood domain's part of the demo organisation: past weeks' check-ins.
#pragma once

#include "domains/demo/demo_seed.h"

namespace quorvel::domains {

Status add_mood_demo(demo::DemoSeed& seed);

}  // namespace quorvel::domains
