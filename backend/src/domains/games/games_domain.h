// The live games domain: blind tests and live quizzes (game_engine.h).
#pragma once

#include "domains/registry.h"

namespace quorvel::domains {

void register_games(DomainRegistry& registry);

}  // namespace quorvel::domains
