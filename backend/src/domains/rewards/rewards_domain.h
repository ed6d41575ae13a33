// Rewards: wallets, ledgers and the coin primitive every feature moves coins with.
#pragma once

#include "domains/registry.h"

namespace quorvel::domains {

void register_rewards(DomainRegistry& registry);

}  // namespace quorvel::domains
