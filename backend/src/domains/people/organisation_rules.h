// Who may read and change the organisation, its services, member profiles, invitations and
// manager scopes.
#pragma once

#include "rules/rules.h"

#include <vector>

namespace quorvel::rules {

std::vector<DocumentRules> organisation_rules();

}  // namespace quorvel::rules
