// Mood: weekly check-ins, their reward and the weekly reminder.
#pragma once

#include "domains/registry.h"

namespace quorvel::domains {

void register_mood(DomainRegistry& registry);

}  // namespace quorvel::domains
