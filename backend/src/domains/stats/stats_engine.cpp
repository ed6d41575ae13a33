/*
 * Computes the statistics documents of every scope from raw members, check-ins, activities and
 * gifts. compute_statistics checks its arguments, lists the weeks oldest first and hands them to
 * an Engine. The Engine adds the inputs up in figures_, one cell per week and scope, then lets
 * suppress decide which cells may be published, derives their averages, KPIs and signals, and
 * finally writes the documents. The order matters: suppression needs complete counts, and each
 * week reads the results of the week before it. Personal figures reach the documents through
 * published(), which returns null for a withheld cell.
 */
#include "domains/stats/stats_engine.h"

#include "domains/stats/insights.h"
#include "domains/stats/scope_tree.h"
#include "domains/stats/stats_formulas.h"
#include "domains/stats/suppression.h"
#include "rules/iso_week.h"
#include "store/map_fields.h"

#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

namespace quorvel::functions::stats {

namespace {

// Weeks computed before the first one of the history, so that its deltas and four-week window
// are whole.
constexpr int kWarmUpWeeks = 3;
// Also bound to kWarmUpWeeks: with three extra weeks, even a history of one week fills a window of
// four.
constexpr int kKpiWindow = 4;
// The most weeks the rate history inside a weekly document can hold, the document's own week
// included.
constexpr int kRateHistory = 8;
constexpr int kMoodDecimals = 2;

// Halves round away from zero: 62.5 becomes 63 and -2.5 becomes -3.
std::int64_t whole(double value) { return static_cast<std::int64_t>(std::llround(value)); }

// The position of each bit is also the index in engagement_counts_ and the order in which
// engagement_shares returns its values, so the three must change together.
enum KindBit : std::uint8_t { kCheckinBit = 1, kGameBit = 2, kEventBit = 4, kChallengeBit = 8 };

// One cell of figures_: a scope in a week. The counts and sums are filled by the add_ methods and
// already include the scopes below; derive_week turns them into the figures further down.
struct ScopeWeek {
  std::int64_t working = 0;
  std::int64_t all = 0;
  std::int64_t on_leave = 0;
  std::int64_t sick = 0;
  // Sum of each working check-in's mean answer, divided by working in derive_week.
  double score_sum = 0;
  std::array<double, 5> category_sums{};
  std::int64_t events = 0;
  std::int64_t event_participants = 0;
  std::int64_t games = 0;
  std::int64_t game_participants = 0;
  std::int64_t challenges = 0;
  std::int64_t challenge_players = 0;
  double event_rating_sum = 0;
  // The divisor for the average rating; events without a rating stay out of it, so they do not
  // pull the average down.
  std::int64_t rated_events = 0;
  std::int64_t gift_amount = 0;
  Suppression suppression = Suppression::kNone;
  // Figures, set when published.
  double mood = 0;
  std::array<double, 5> categories{};
  // Set for withheld cells too, so it must be read through Engine::published() and not directly.
  std::int64_t rate = 0;
  std::int64_t pulse = 0;
  std::optional<Kpis> kpis;
  std::vector<Insight> insights;

  // Looks at suppression alone. Engine::published() also asks for at least one working check-in,
  // and is the test to use before reading a mood.
  [[nodiscard]] bool published() const { return suppression == Suppression::kNone; }
};

// Good for a single run(): the add_ methods add to the cells, so a second call would count
// everything twice. It keeps a reference to the inputs, which must live as long as it does.
class Engine {
 public:
  Engine(const StatsInputs& inputs, std::vector<std::string> weeks, int history)
      : in_(inputs), tree_(inputs.services), weeks_(std::move(weeks)), history_(history) {
    for (std::size_t i = 0; i < weeks_.size(); ++i) week_index_.emplace(weeks_[i], i);
    figures_.assign(weeks_.size(), std::vector<ScopeWeek>(tree_.scopes().size()));
    own_.assign(weeks_.size(), std::vector<OwnRespondents>(tree_.scopes().size()));
    members_.assign(tree_.scopes().size(), 0);
    for (const auto& member : in_.members) {
      // The first entry of a uid wins and later ones are ignored. Inactive members are recorded
      // before the check below, so what they did still counts, while members_ holds active members
      // only.
      if (member.uid.empty() || !primary_.emplace(member.uid, member.primary_service_id).second) {
        continue;
      }
      if (!member.active) continue;
      active_.insert(member.uid);
      // A member counts in their own service and in each scope above it, so a parent's count
      // already covers its children.
      for (const int scope : tree_.counting_scopes(member.primary_service_id)) ++members_[scope];
    }
  }

  std::vector<StatsDocument> run() {
    add_checkins();
    add_activities();
    add_gifts();
    // Oldest week first: deltas and the running count of a signal are read from the week before,
    // which must already be derived.
    for (std::size_t w = 0; w < weeks_.size(); ++w) {
      // All scopes of the week are decided together from the respondents attributed directly to
      // each one, not from the totals that include lower scopes.
      const auto state = suppress(tree_, own_[w], threshold());
      for (std::size_t s = 0; s < state.size(); ++s) figures_[w][s].suppression = state[s];
      derive_week(w);
    }
    std::vector<StatsDocument> out;
    // Leaves the warm-up weeks out of the output: with a history of 12 there are 15 weeks, and
    // writing starts at index 3.
    const std::size_t first = weeks_.size() - static_cast<std::size_t>(history_);
    for (std::size_t w = first; w < weeks_.size(); ++w) {
      for (std::size_t s = 0; s < tree_.scopes().size(); ++s) {
        out.push_back({weekly_id(tree_.scopes()[s].id, weeks_[w]), weekly_document(w, s)});
      }
    }
    for (std::size_t s = 0; s < tree_.scopes().size(); ++s) {
      out.push_back({pulse_id(tree_.scopes()[s].id), pulse_document(s)});
      out.push_back({analytics_id(tree_.scopes()[s].id), analytics_document(s, first)});
    }
    return out;
  }

 private:
  [[nodiscard]] std::int64_t threshold() const {
    // An organisation can raise the floor above the default but cannot lower it.
    return std::max(kDefaultAnonymityThreshold, in_.anonymity_threshold);
  }

  [[nodiscard]] std::optional<std::size_t> week_of(const std::string& key) const {
    // A week outside the computed range gives nothing, and the callers then drop the item.
    const auto it = week_index_.find(key);
    if (it == week_index_.end()) return std::nullopt;
    return it->second;
  }

  void add_checkins() {
    std::set<std::pair<std::string, std::string>> seen;
    for (const auto& checkin : in_.checkins) {
      const auto w = week_of(checkin.week_key);
      // Members of other organisations, and a second check-in of the same week, count nowhere.
      if (!w || !primary_.contains(checkin.uid)) continue;
      // The first check-in in input order is kept.
      if (!seen.emplace(checkin.uid, checkin.week_key).second) continue;
      participation_[*w][checkin.uid] |= kCheckinBit;
      // Uses the service recorded on the check-in, not the member's primary service, which
      // activities and gifts go by.
      const auto scopes = tree_.counting_scopes(checkin.service_id);
      const bool working = checkin.status == CheckinStatus::kWorking;
      // front() is the lowest scope of the chain, so each respondent enters own_ once. An unknown
      // service leaves only global in the chain, and the respondent is then global's own.
      auto& own = own_[*w][scopes.front()];
      own.all += 1;
      own.working += working ? 1 : 0;
      double score = 0;
      for (const double answer : checkin.answers) score += answer;
      // A check-in weighs the same whatever its answers: 3, 4, 4, 5, 4 sum to 20 and add 4 to the
      // score.
      score /= static_cast<double>(checkin.answers.size());
      for (const int scope : scopes) {
        auto& f = figures_[*w][scope];
        f.all += 1;
        if (checkin.status == CheckinStatus::kOnLeave) f.on_leave += 1;
        if (checkin.status == CheckinStatus::kSick) f.sick += 1;
        // People on leave or sick count as having answered, which feeds the participation rate,
        // but their answers stay out of the mood. With 8 working and 2 sick, the rate uses 10 and
        // the mood divides by 8.
        if (!working) continue;
        f.working += 1;
        f.score_sum += score;
        for (std::size_t k = 0; k < checkin.answers.size(); ++k) {
          f.category_sums.at(k) += checkin.answers.at(k);
        }
      }
    }
  }

  void add_activities() {
    for (const auto& activity : in_.activities) {
      const auto w = week_of(activity.week_key);
      if (!w) continue;
      std::set<int> touched;
      std::map<int, std::int64_t> participants;
      std::set<std::string> counted;
      for (const auto& uid : activity.participant_uids) {
        const auto member = primary_.find(uid);
        // Unknown uids are skipped, and a uid listed twice in one activity counts once.
        if (member == primary_.end() || !counted.insert(uid).second) continue;
        participation_[*w][uid] |= activity.kind == StatsActivity::Kind::kGame    ? kGameBit
                                   : activity.kind == StatsActivity::Kind::kEvent ? kEventBit
                                                                                  : kChallengeBit;
        for (const int scope : tree_.counting_scopes(member->second)) {
          touched.insert(scope);
          ++participants[scope];
        }
      }
      // Adds scopes that nobody took part from, so an event is counted there with no participants.
      // Games and challenges count only where someone joined.
      if (activity.kind == StatsActivity::Kind::kEvent) add_audience(activity, touched);
      for (const int scope : touched) {
        auto& f = figures_[*w][scope];
        // operator[] gives 0 for a scope that only the audience brought in.
        const std::int64_t people = participants[scope];
        switch (activity.kind) {
          case StatsActivity::Kind::kEvent:
            f.events += 1;
            f.event_participants += people;
            // A rating of 0 means the event has none, and it stays out of the average.
            if (activity.rating > 0) {
              f.event_rating_sum += activity.rating;
              f.rated_events += 1;
            }
            break;
          case StatsActivity::Kind::kGame:
            f.games += 1;
            f.game_participants += people;
            break;
          case StatsActivity::Kind::kChallenge:
            f.challenges += 1;
            f.challenge_players += people;
            break;
        }
      }
    }
  }

  // An event counts for the scopes it was for: all of them for the whole organisation, else each
  // chosen service with what lies above and below it.
  void add_audience(const StatsActivity& event, std::set<int>& touched) const {
    const int count = static_cast<int>(tree_.scopes().size());
    if (event.audience_service_ids.empty()) {
      for (int scope = 0; scope < count; ++scope) touched.insert(scope);
      return;
    }
    for (const auto& service : event.audience_service_ids) {
      const int chosen = tree_.index_of(service);
      // An unknown or inactive service adds nothing; the scopes of the participants remain.
      if (chosen < 0) continue;
      for (const int scope : tree_.counting_scopes(service)) touched.insert(scope);
      for (int scope = 0; scope < count; ++scope) {
        if (tree_.within(scope, chosen)) touched.insert(scope);
      }
    }
  }

  void add_gifts() {
    for (const auto& gift : in_.gifts) {
      const auto w = week_of(gift.week_key);
      if (!w || gift.amount <= 0) continue;
      // A set, so a gift counts once per scope even when both people belong to it: 50 coins
      // between two teams add 50 to each team and 50, not 100, to global.
      std::set<int> touched;
      for (const auto* uid : {&gift.sender_uid, &gift.receiver_uid}) {
        const auto member = primary_.find(*uid);
        if (member == primary_.end()) continue;
        for (const int scope : tree_.counting_scopes(member->second)) touched.insert(scope);
      }
      for (const int scope : touched) figures_[*w][scope].gift_amount += gift.amount;
    }
  }

  [[nodiscard]] const ScopeWeek* published(std::size_t w, std::size_t s) const {
    const auto& f = figures_[w][s];
    // The working check protects the averages: a scope where everyone is absent may pass
    // suppression but has no mood to show.
    return f.published() && f.working > 0 ? &f : nullptr;
  }

  [[nodiscard]] const ScopeWeek* previous(std::size_t w, std::size_t s) const {
    // Looks at the week directly before and no further. If that one is withheld, the callers use a
    // change of 0 and do not compare with an older week.
    return w == 0 ? nullptr : published(w - 1, s);
  }

  void derive_week(std::size_t w) {
    // Two passes are needed: the cohesion of a scope reads the moods of its children, which come
    // later in the list, so every mood must be set before any KPI.
    for (std::size_t s = 0; s < tree_.scopes().size(); ++s) {
      auto& f = figures_[w][s];
      f.rate = participation_rate(f.all, members_[s]);
      if (!f.published() || f.working == 0) continue;
      const auto n = static_cast<double>(f.working);
      f.mood = rounded(f.score_sum / n, kMoodDecimals);
      for (std::size_t k = 0; k < f.categories.size(); ++k) {
        f.categories.at(k) = rounded(f.category_sums.at(k) / n, kMoodDecimals);
      }
      const auto* prev = previous(w, s);
      // Without a published week before, the mood change passed on is 0.
      f.pulse = pulse_score(f.mood, f.rate, f.events + f.games, prev ? f.mood - prev->mood : 0.0);
    }
    for (std::size_t s = 0; s < tree_.scopes().size(); ++s) {
      if (published(w, s) == nullptr) continue;
      auto& f = figures_[w][s];
      // Engagement is worked out for the last week only, the one whose KPIs are written, in the
      // pulse document. The signals of earlier weeks do not read it.
      f.kpis = kpis_at(w, s, w + 1 == weeks_.size());
      f.insights = insights_at(w, s);
    }
  }

  [[nodiscard]] std::optional<Kpis> kpis_at(std::size_t w, std::size_t s, bool with_engagement) {
    std::vector<WindowWeek> window;
    for (int back = kKpiWindow - 1; back >= 0; --back) {
      // The indexes are unsigned, so w - back would wrap around in the first weeks.
      if (w < static_cast<std::size_t>(back)) continue;
      if (const auto* f = published(w - back, s)) {
        // The position in the window runs from 0 for the oldest week to 3 for w. A withheld week
        // leaves a gap and does not shift the others: without the second week, the positions are
        // 0, 2 and 3.
        window.push_back({kKpiWindow - 1 - back, f->mood, f->rate});
      }
    }
    std::vector<double> child_moods;
    // Direct children only, and only published ones, so a withheld team does not affect the figure
    // of its parent.
    for (const int child : tree_.scopes()[s].children) {
      if (const auto* f = published(w, child)) child_moods.push_back(f->mood);
    }
    EngagementShares shares;
    if (with_engagement) shares = engagement_shares(w, s);
    return window_kpis(window, shares, child_moods);
  }

  // Shares of the scope's active members who took part in each kind over the four-week window
  // ending at `w`: counted for every scope in one pass over the members, then kept.
  [[nodiscard]] EngagementShares engagement_shares(std::size_t w, std::size_t s) {
    // The counts of all scopes are kept for one week at a time; asking for another week replaces
    // them. They rely on participation_ being complete, so the add_ methods must have run.
    if (engagement_week_ != w) {
      engagement_week_ = w;
      std::unordered_map<std::string, unsigned> kinds;
      for (int back = 0; back < kKpiWindow && static_cast<std::size_t>(back) <= w; ++back) {
        const auto week = participation_.find(w - back);
        if (week == participation_.end()) continue;
        // Combining the bits counts a member once per kind, however many games or check-ins fall
        // in the window.
        for (const auto& [uid, bits] : week->second) kinds[uid] |= bits;
      }
      engagement_counts_.assign(tree_.scopes().size(), {});
      for (const auto& [uid, bits] : kinds) {
        // members_ counts active people under their primary service, so the numerator follows the
        // same rule and a share cannot pass 100.
        if (!active_.contains(uid)) continue;
        for (const int scope : tree_.counting_scopes(primary_.at(uid))) {
          for (std::size_t bit = 0; bit < 4; ++bit) {
            // Takes the bits apart: a value of 5 is kCheckinBit plus kEventBit and adds 1 at the
            // indexes 0 and 2.
            engagement_counts_[scope].at(bit) += (bits >> bit) & 1U;
          }
        }
      }
    }
    const auto& counts = engagement_counts_[s];
    const auto share = [&](std::int64_t n) {
      // 3 of 12 members give 25; a scope without active members gives 0 instead of a division by
      // zero.
      return members_[s] > 0 ? 100.0 * static_cast<double>(n) / static_cast<double>(members_[s])
                             : 0.0;
    };
    return {share(counts[0]), share(counts[1]), share(counts[2]), share(counts[3])};
  }

  std::vector<Insight> insights_at(std::size_t w, std::size_t s) {
    const auto& f = figures_[w][s];
    InsightFacts facts{.mood = f.mood,
                       .categories = f.categories,
                       .rate = f.rate,
                       .members = members_[s],
                       .on_leave = f.on_leave,
                       .sick = f.sick,
                       .kpis = f.kpis,
                       .threshold = threshold()};
    if (const auto* prev = previous(w, s)) {
      facts.previous_categories = prev->categories;
      facts.previous_rate = prev->rate;
    }
    for (std::size_t back = 1; back <= 2 && back <= w; ++back) {
      const auto* earlier = published(w - back, s);
      // Stops at the first gap, so the list holds adjacent weeks only and its first entry is the
      // week directly before.
      if (earlier == nullptr) break;
      facts.previous_sick.push_back(earlier->sick);
    }
    // Starts at this week and stops at the first one that is withheld or under 80. Rates of 85,
    // 70, 90, 82 from oldest to newest give 2. The count cannot go back past the first computed
    // week.
    for (std::size_t back = 0; back <= w; ++back) {
      const auto* earlier = published(w - back, s);
      if (earlier == nullptr || earlier->rate < 80) break;
      ++facts.weeks_at_80;
    }
    auto signals = detect_insights(facts);
    std::vector<Insight> recurring;
    for (auto& signal : signals) {
      // Must be set before recurring_issue, which decides on this count.
      signal.weeks_affected = weeks_affected(w, s, signal.signal);
      if (auto issue = recurring_issue(signal)) recurring.push_back(std::move(*issue));
    }
    // Collected apart and added after the loop, since growing signals inside it could invalidate
    // the reference being used.
    signals.insert(signals.end(), recurring.begin(), recurring.end());
    return signals;
  }

  // One more than the same signal's count the week before, when that week raised it.
  [[nodiscard]] int weeks_affected(std::size_t w, std::size_t s, const std::string& signal) const {
    if (w == 0) return 1;
    // A withheld week has no insights, so the count starts again at 1 after it.
    for (const auto& before : figures_[w - 1][s].insights) {
      if (before.signal == signal) return before.weeks_affected + 1;
    }
    return 1;
  }

  [[nodiscard]] store::Map common(std::size_t w, std::size_t s) const {
    const auto& f = figures_[w][s];
    // These fields go into withheld documents as well, so nothing drawn from the answers belongs
    // here apart from hasNoData.
    store::Map data{{"weekId", weeks_[w]},
                    {"isAnonymized", !f.published()},
                    {"anonymityThreshold", threshold()},
                    {"memberCount", members_[s]},
                    {"hasNoData", members_[s] == 0 || f.all == 0}};
    // Index 0 is global, whose documents carry no serviceId.
    if (s > 0) data["serviceId"] = tree_.scopes()[s].id;
    return data;
  }

  [[nodiscard]] store::Map weekly_document(std::size_t w, std::size_t s) const {
    auto data = common(w, s);
    const auto* f = published(w, s);
    if (f == nullptr) {
      // Below the floor (or suppressed with it): the figures stay out, not just flagged.
      data["isAnonymized"] = true;
      return data;
    }
    // Every change in this document is measured against this one week and is 0 when it was not
    // published.
    const auto* prev = previous(w, s);
    data["pulseScore"] = f->pulse;
    data["pulseDelta"] = prev ? f->pulse - prev->pulse : 0;
    data["pulseLabel"] = pulse_label(f->pulse);
    store::Map categories;
    for (std::size_t k = 0; k < kCategoryKeys.size(); ++k) {
      const double average = f->categories.at(k);
      categories[kCategoryKeys.at(k)] = store::Map{
          {"average", average},
          {"trend", prev ? rounded(average - prev->categories.at(k), kMoodDecimals) : 0.0}};
    }
    data["mood"] = store::Map{{"global", f->mood},
                              {"globalTrend", prev ? rounded(f->mood - prev->mood, 2) : 0.0},
                              {"categories", std::move(categories)}};
    store::Array history;
    // Counts down without an unsigned wrap. At w = 14 back goes from 7 to 0, giving the weeks 7 to
    // 14, oldest first; at w = 3 it gives four weeks.
    for (std::size_t back = std::min<std::size_t>(w, kRateHistory - 1) + 1; back-- > 0;) {
      const auto* earlier = published(w - back, s);
      // A withheld week keeps its place with a rate of 0, so the series has no holes.
      history.emplace_back(
          store::Map{{"weekId", weeks_[w - back]}, {"rate", earlier ? earlier->rate : 0}});
    }
    // The total is written either way, but leave and sickness are told apart only when the
    // absences together reach the floor. Were the threshold 5, two on leave and two sick would
    // show a total of 4 and zeros for both kinds.
    const bool split = f->on_leave + f->sick >= threshold();
    data["checkin"] = store::Map{{"rate", f->rate},
                                 {"rateTrend", prev ? f->rate - prev->rate : 0},
                                 {"respondentCount", f->all},
                                 {"weeklyHistory", std::move(history)},
                                 {"absences", store::Map{{"total", f->on_leave + f->sick},
                                                         {"onLeave", split ? f->on_leave : 0},
                                                         {"sick", split ? f->sick : 0}}}};
    data["events"] = store::Map{{"count", f->events}, {"totalParticipants", f->event_participants}};
    data["games"] = store::Map{{"count", f->games}, {"totalParticipants", f->game_participants}};
    data["challenges"] =
        store::Map{{"count", f->challenges}, {"uniquePlayers", f->challenge_players}};
    store::Array insights;
    for (const auto& insight : f->insights) insights.emplace_back(insight_map(insight));
    data["insights"] = std::move(insights);
    return data;
  }

  // The tracking id in signal is not written out: it only serves to match weeks inside the Engine.
  static store::Map insight_map(const Insight& insight) {
    return {{"type", insight.type},
            {"severity", insight.severity},
            {"title", insight.title},
            {"description", insight.description},
            {"value", insight.value},
            {"delta", insight.delta},
            {"period", insight.period},
            {"weeksAffected", insight.weeks_affected},
            {"suggestedActions", store::text_array(suggested_actions(insight.type))}};
  }

  [[nodiscard]] store::Map pulse_document(std::size_t s) const {
    const std::size_t w = weeks_.size() - 1;
    auto data = common(w, s);
    const auto* f = published(w, s);
    if (f == nullptr) {
      // Forced to true because common() goes by suppression alone, and a scope without a working
      // check-in is withheld as well.
      data["isAnonymized"] = true;
      return data;
    }
    const auto* prev = previous(w, s);
    data["pulseScore"] = f->pulse;
    data["pulseDelta"] = prev ? f->pulse - prev->pulse : 0;
    data["mood"] =
        store::Map{{"global", f->mood}, {"trend", prev ? rounded(f->mood - prev->mood, 2) : 0.0}};
    data["checkin"] = store::Map{{"rate", f->rate}, {"trend", prev ? f->rate - prev->rate : 0}};
    data["kpisWindow"] =
        store::Map{{"startWeek", weeks_[w + 1 - kKpiWindow]}, {"endWeek", weeks_[w]}};
    if (f->kpis) {
      const auto& k = *f->kpis;
      data["kpis"] =
          store::Map{{"healthScore", whole(k.health_score)},
                     {"moodNormalized", whole(k.mood_normalized)},
                     {"stability", whole(k.stability)},
                     {"participation", whole(k.participation)},
                     {"gpi", whole(k.gpi)},
                     {"engagement", whole(k.engagement)},
                     {"cohesion", k.cohesion ? store::Value(whole(*k.cohesion)) : store::Value()},
                     {"trend", rounded(k.trend, 1)}};
    }
    return data;
  }

  [[nodiscard]] store::Map analytics_document(std::size_t s, std::size_t first) const {
    store::Map data;
    if (s > 0) data["serviceId"] = tree_.scopes()[s].id;
    store::Array pulse;
    store::Array mood;
    store::Array checkin;
    store::Array events;
    store::Array games;
    for (std::size_t w = first; w < weeks_.size(); ++w) {
      const auto* f = published(w, s);
      // Activity counts are read past the suppression, unlike pulse, mood and rate, so they appear
      // for withheld weeks too.
      const auto& all = figures_[w][s];
      const auto entry = [&](store::Value value) {
        return store::Map{{"weekId", weeks_[w]}, {"value", std::move(value)}};
      };
      // 0 reads as "no data" for the three figures a small group would give away.
      pulse.emplace_back(entry(f ? f->pulse : 0));
      mood.emplace_back(entry(f ? f->mood : 0.0));
      checkin.emplace_back(entry(f ? f->rate : 0));
      events.emplace_back(entry(all.events));
      games.emplace_back(entry(all.games));
    }
    data["pulseHistory"] = std::move(pulse);
    data["moodHistory"] = std::move(mood);
    data["checkinHistory"] = std::move(checkin);
    data["eventsHistory"] = std::move(events);
    data["gamesHistory"] = std::move(games);
    const std::size_t w = weeks_.size() - 1;
    store::Array participation;
    // Direct children only; services further down appear in the document of their own parent.
    for (const int child : tree_.scopes()[s].children) {
      const auto* f = published(w, child);
      if (f == nullptr) continue;  // a suppressed team is left out, not shown as 0
      participation.emplace_back(store::Map{{"serviceId", tree_.scopes()[child].id},
                                            {"serviceName", tree_.scopes()[child].name},
                                            {"rate", f->rate},
                                            {"respondents", f->all},
                                            {"eligibleUsers", members_[child]}});
    }
    data["serviceParticipation"] = std::move(participation);
    // The unfiltered cell for the activity and gift figures below, beside f, which is null when
    // the week is withheld.
    const auto& now = figures_[w][s];
    const auto* f = published(w, s);
    data["currentWeek"] = store::Map{
        {"weekId", weeks_[w]},
        {"pulse", f ? f->pulse : 0},
        {"mood", f ? f->mood : 0.0},
        {"checkinRate", f ? f->rate : 0},
        {"eventsCount", now.events},
        {"eventsParticipants", now.event_participants},
        {"eventsAvgRating",
         now.rated_events > 0
             ? rounded(now.event_rating_sum / static_cast<double>(now.rated_events), 2)
             : 0.0},
        {"eventsReactions", 0},
        {"gamesCount", now.games},
        {"gamesParticipants", now.game_participants},
        {"gamesAvgParticipants",
         now.games > 0
             ? rounded(static_cast<double>(now.game_participants) / static_cast<double>(now.games),
                       1)
             : 0.0},
        {"dovovodirCirculation", now.gift_amount}};
    return data;
  }

  const StatsInputs& in_;
  ScopeTree tree_;
  std::vector<std::string> weeks_;
  int history_;
  std::map<std::string, std::size_t, std::less<>> week_index_;
  // First index as in weeks_, second as in tree_.scopes(); own_ has the same layout.
  std::vector<std::vector<ScopeWeek>> figures_;
  std::vector<std::vector<OwnRespondents>> own_;
  std::vector<std::int64_t> members_;
  std::unordered_map<std::string, std::string> primary_;  // every member, active or not
  std::set<std::string> active_;
  // Week index, then uid, to the KindBit values of what that person took part in. Weeks without
  // any participation have no entry.
  std::map<std::size_t, std::unordered_map<std::string, unsigned>> participation_;
  // The week engagement_counts_ was filled for; empty until the first request.
  std::optional<std::size_t> engagement_week_;
  std::vector<std::array<std::int64_t, 4>> engagement_counts_;
};

}  // namespace

// The three id builders name the documents run() returns: one weekly id per scope and week, but a
// single pulse and analytics id per scope, which stays the same from one computed week to the
// next.
std::string weekly_id(std::string_view scope, std::string_view week_key) {
  return "weekly_" + std::string(scope) + "_" + std::string(week_key);
}
std::string pulse_id(std::string_view scope) { return "pulse_" + std::string(scope); }
std::string analytics_id(std::string_view scope) { return "analytics_" + std::string(scope); }

Result<std::vector<StatsDocument>> compute_statistics(const StatsInputs& inputs,
                                                      std::string_view week_key,
                                                      int history_weeks) {
  const auto week = rules::parse_week_key(week_key);
  if (!week) return invalid_argument("Semaine invalide : " + std::string(week_key));
  // At least one week is needed, since run() writes the last history_weeks weeks and the pulse
  // window relies on four in total.
  if (history_weeks < 1) return invalid_argument("Historique trop court.");
  std::vector<std::string> weeks;
  const std::int64_t last_monday = rules::monday_of(*week);
  // Oldest first, as the Engine expects: a history of 12 runs from 14 weeks back to 0. Stepping by
  // days from a Monday lets iso_week_of_day handle the turn of the year.
  for (int back = history_weeks + kWarmUpWeeks - 1; back >= 0; --back) {
    weeks.push_back(rules::iso_week_of_day(last_monday - std::int64_t{7} * back).key());
  }
  return Engine(inputs, std::move(weeks), history_weeks).run();
}

}  // namespace quorvel::functions::stats
