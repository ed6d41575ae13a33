// Reports: administrators of the organisation read, list and delete them; nobody writes them
// (generateReport creates them, shareReport marks them shared). A listing by anyone else comes back
// empty. The share records (reportShares) have no rule: no client reads or writes them.
#pragma once

#include "rules/rules.h"

namespace quorvel::rules {

DocumentRules report_rules();

}  // namespace quorvel::rules
