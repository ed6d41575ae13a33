// The mood wall ("Radezave"): posts and comments, their reactions and counts, mentions.
#pragma once

#include "domains/registry.h"

namespace quorvel::domains {

void register_wall(DomainRegistry& registry);

}  // namespace quorvel::domains
