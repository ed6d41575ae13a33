// The people domain's part of the demo organisation.
#pragma once

#include "domains/demo/demo_seed.h"

namespace quorvel::domains {

Status add_people_demo(demo::DemoSeed& seed);

}  // namespace quorvel::domains
