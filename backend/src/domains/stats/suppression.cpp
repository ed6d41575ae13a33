/*
 * Decides, scope by scope, whether a week's figures may be published. The constructor adds up
 * respondents over the tree and marks the scopes below the threshold. run then looks for a
 * published scope whose residual would give a group away, suppresses one scope and starts again,
 * until no such scope is left. The marks in state_ are shared by these steps, and each new mark
 * changes the residuals seen by the next round.
 */
#include "domains/stats/suppression.h"

#include <functional>
#include <limits>

namespace quorvel::functions::stats {

namespace {

using Count = OwnRespondents;

Count operator+(Count a, Count b) { return {a.working + b.working, a.all + b.all}; }
Count operator-(Count a, Count b) { return {a.working - b.working, a.all - b.all}; }

struct Residual {
  Count count;                          // respondents of the residual
  std::vector<int> published_below;     // the published scopes directly below
  std::vector<int> suppressed_members;  // suppressed scopes whose groups lie in the residual
};

class Suppressor {
 public:
  Suppressor(const ScopeTree& tree, const std::vector<Count>& own, std::int64_t threshold)
      : tree_(tree), own_(own), threshold_(threshold), state_(tree.scopes().size()) {
    const auto& scopes = tree.scopes();
    total_ = own_;
    // Adds each scope's total to its parent, from last to first, so every parent must come before
    // its children, with the root at index 0. With own counts of 2, 3 and 4 down a chain, the
    // totals become 9, 7 and 4.
    for (std::size_t i = scopes.size(); i-- > 1;) {
      total_[scopes[i].parent] = total_[scopes[i].parent] + total_[i];
    }
    for (std::size_t i = 0; i < scopes.size(); ++i) {
      if (total_[i].working < threshold_) state_[i] = Suppression::kBelowFloor;
    }
  }

  std::vector<Suppression> run() {
    // Each round suppresses one more scope, so this ends within the number of scopes.
    for (bool changed = true; changed;) {
      changed = false;
      // Stops at the first change and restarts from scope 0, because the new mark may alter the
      // residual of a scope already passed.
      for (std::size_t a = 0; a < state_.size() && !changed; ++a) {
        if (state_[a] != Suppression::kNone) continue;
        const auto residual = residual_of(static_cast<int>(a));
        if (is_safe(residual)) continue;
        suppress_one_more(static_cast<int>(a), residual);
        changed = true;
      }
    }
    return state_;
  }

 private:
  // The published scopes directly below `a`, and the groups left between them and `a`.
  [[nodiscard]] Residual residual_of(int a) const {
    Residual residual;
    residual.count = own_[a];
    const std::function<void(int)> walk = [&](int at) {
      for (const int child : tree_.scopes()[at].children) {
        if (state_[child] == Suppression::kNone) {
          residual.published_below.push_back(child);
          continue;
        }
        // Adds only the child's own respondents, since the walk goes on to add those of suppressed
        // scopes deeper down. Using its total would count them twice and include published groups.
        residual.count = residual.count + own_[child];
        residual.suppressed_members.push_back(child);
        walk(child);
      }
    };
    walk(a);
    return residual;
  }

  // Respondents of a suppressed scope that no published scope below it accounts for.
  [[nodiscard]] Count unaccounted(int scope) const {
    Count count = total_[scope];
    const std::function<void(int)> walk = [&](int at) {
      for (const int child : tree_.scopes()[at].children) {
        if (state_[child] == Suppression::kNone) {
          // Subtracts the total of the topmost published scope and does not go below it, as that
          // total already covers everything beneath.
          count = count - total_[child];
        } else {
          walk(child);
        }
      }
    };
    walk(scope);
    return count;
  }

  // Zero is not small: an empty group has nobody to expose.
  [[nodiscard]] bool is_small(std::int64_t n) const { return n > 0 && n < threshold_; }

  [[nodiscard]] bool is_safe(const Residual& residual) const {
    if (is_small(residual.count.working) || is_small(residual.count.all)) return false;
    for (const int member : residual.suppressed_members) {
      const Count hidden = unaccounted(member);
      // With a threshold of 5, a residual of 6 passes the size test. If one suppressed scope
      // accounts for all 6, though, subtraction gives exactly that scope's figures.
      if (hidden.working > 0 && hidden.working == residual.count.working) return false;
      if (hidden.all > 0 && hidden.all == residual.count.all) return false;
    }
    return true;
  }

  void suppress_one_more(int a, const Residual& residual) {
    int chosen = -1;
    std::int64_t fewest = std::numeric_limits<std::int64_t>::max();
    for (const int below : residual.published_below) {
      // A scope with an empty residual is passed over, since suppressing it would add nobody to
      // the group. Between residuals of 6 and 9 the 6 is taken; on a tie the first one found
      // stays.
      const std::int64_t size = residual_of(below).count.all;
      if (size > 0 && size < fewest) {
        fewest = size;
        chosen = below;
      }
    }
    state_[chosen >= 0 ? chosen : a] = Suppression::kComplementary;
  }

  // Held by reference, so both arguments must outlive the Suppressor.
  const ScopeTree& tree_;
  const std::vector<Count>& own_;
  std::int64_t threshold_;
  std::vector<Suppression> state_;
  // Own respondents plus those of all scopes below; fixed once the constructor is done.
  std::vector<Count> total_;
};

}  // namespace

std::vector<Suppression> suppress(const ScopeTree& tree, const std::vector<OwnRespondents>& own,
                                  std::int64_t threshold) {
  return Suppressor(tree, own, threshold).run();
}

}  // namespace quorvel::functions::stats
