// The demo organisation's Pulse: each member's snapshot computed from a year of activity drawn
// for them (more or less engaged members, so that every level shows), with today's run recorded so
// that the nightly job takes over from tomorrow with the real ledgers.
#pragma once

#include "domains/demo/demo_seed.h"

namespace quorvel::domains {

Status add_pulse_demo(demo::DemoSeed& seed);

}  // namespace quorvel::domains
