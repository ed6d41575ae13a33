// Notifications: what the members are told, read and marked read by their owner.
#pragma once

#include "domains/registry.h"

namespace quorvel::domains {

void register_notifications(DomainRegistry& registry);

}  // namespace quorvel::domains
