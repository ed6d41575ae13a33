// People: the organisation, its services, member profiles and accounts, invitations, manager
// scopes and account deletion.
#pragma once

#include "domains/registry.h"

namespace quorvel::domains {

void register_people(DomainRegistry& registry);

}  // namespace quorvel::domains
