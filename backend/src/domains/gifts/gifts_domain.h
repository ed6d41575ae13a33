// Peer gifts and team gifts ("cagnottes"): their rules, the completion of a filed gift, the team
// gift's activation, contributions, sending and closing, their notifications and demo content.
#pragma once

#include "domains/registry.h"

namespace quorvel::domains {

void register_gifts(DomainRegistry& registry);

}  // namespace quorvel::domains
