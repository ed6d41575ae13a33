// Access rules of flash moods ("ZerezUzor") and their answers.
#pragma once

#include "rules/rules.h"

#include <vector>

namespace quorvel::rules {

// Polls: every member reads them; a manager or administrator creates one with the creation
// form's values; nobody updates or deletes one (counters and status are the backend's).
// Answers: one per member, created by that member while the poll runs, readable by its author
// only; nobody lists them, updates or deletes them.
std::vector<DocumentRules> flash_mood_rules();

}  // namespace quorvel::rules
