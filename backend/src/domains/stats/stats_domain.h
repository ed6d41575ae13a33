#pragma once

#include "domains/registry.h"

namespace quorvel::domains {

// Manager statistics: the weekly documents under managerStats, who may read them, the weekly
// close job and the demo organisation's figures.
void register_stats(DomainRegistry& registry);

}  // namespace quorvel::domains
