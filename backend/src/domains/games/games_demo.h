// The demo organisation's games: a blind test of the 80s to come (its questions are drawn when
// the server starts) with a few members registered, and a finished live quiz with its podium.
#pragma once

#include "domains/demo/demo_seed.h"

namespace quorvel::domains {

Status add_games_demo(demo::DemoSeed& seed);

}  // namespace quorvel::domains
