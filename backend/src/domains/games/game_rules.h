// Access rules of the live games (orgs/{orgId}/addons/blindtest/games/...).
// - The game, its players, registrations, blind-test questions and lobby reactions are read by
//   every member; only the backend writes them, except a player's own `hasLeftGame` (to true) and
//   a lobby player's reaction.
// - Responses: a member reads only their own (others' would tell the answers before the reveal)
//   and creates one per open question, in their own name, with the client's fields exactly; the
//   refusals carry the words the play screen reads: "already" for a second answer, "time" for an
//   answer after the window, neither for a question not open yet.
// - The answers (secret/...), the fees and the history are read by no client.
// - Weekly schedules (orgs/{orgId}/gameSchedules/{scheduleId}) are read by every member and
//   written by the backend only (the scheduling callables).
#pragma once

#include "rules/rules.h"

#include <vector>

namespace quorvel::rules {

std::vector<DocumentRules> game_rules();

}  // namespace quorvel::rules
