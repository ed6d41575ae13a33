// Who may read, list and create weekly check-ins.
#pragma once

#include "rules/rules.h"

namespace quorvel::rules {

DocumentRules checkin_rules();

}  // namespace quorvel::rules
