// The demo organisation's statistics: the weekly close run for the last complete week at seed
// time, so the manager area shows figures on first start. The mood demo seeds six weeks of
// check-ins; the trends need twelve, so the weeks before those are added to the computation's
// inputs (not stored as check-ins: they would be credited as new ones).
#pragma once

#include "domains/demo/demo_seed.h"

namespace quorvel::domains {

Status add_stats_demo(demo::DemoSeed& seed);

}  // namespace quorvel::domains
