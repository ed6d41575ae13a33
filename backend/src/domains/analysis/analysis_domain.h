// Reports for the executive committee and the AI analysis of a scope, both read from the
// published statistics of the stats domain.
#pragma once

#include "domains/registry.h"

namespace quorvel::domains {

void register_analysis(DomainRegistry& registry);

}  // namespace quorvel::domains
