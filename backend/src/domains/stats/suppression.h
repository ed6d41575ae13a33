// Which scopes of one week carry no figures.
//
// Two counts are protected: working respondents (behind every mood figure) and all respondents,
// working or away (behind participation and absences).
//
// Primary suppression: a scope with fewer working respondents than the threshold.
// Complementary suppression: the published scopes form a tree, so a reader holding all of them can
// subtract the published scopes directly below a published scope A from A itself. What is left,
// A's residual (its own members plus every suppressed scope below it with nothing published in
// between), is the only group such subtractions ever isolate. It must be empty or hold at least
// the threshold in each count, and it must not be exactly one suppressed scope's
// respondents (that scope would be recovered whole). While a residual breaks either condition,
// the published scope directly below A with the fewest respondents in its own residual is
// suppressed too (its group joins A's residual); with none left, A itself is.
// docs/anonymity.md gives the reasoning.
#pragma once

#include "domains/stats/scope_tree.h"

#include <cstdint>
#include <vector>

namespace quorvel::functions::stats {

enum class Suppression : std::uint8_t { kNone, kBelowFloor, kComplementary };

// Respondents counted in a scope and not in any scope below it.
struct OwnRespondents {
  std::int64_t working = 0;
  std::int64_t all = 0;  // working, on leave or sick
};

std::vector<Suppression> suppress(const ScopeTree& tree, const std::vector<OwnRespondents>& own,
                                  std::int64_t threshold);

}  // namespace quorvel::functions::stats
