// The metrics registry's text: what a scraper reads back from it, and the declarations it refuses
// because they would break the format or let series multiply.
#include "metrics/registry.h"
#include "operations/exposition.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace quorvel::metrics {
namespace {

using testing::parse_exposition;

TEST(MetricsRegistry, HistogramBucketsIncludeTheirBoundAndAddUp) {
  Registry registry;
  auto& histogram =
      registry.histogram("work_seconds", "Time spent.", {0.1, 1}, {{"kind", "sample"}});
  // The first and third observations fall exactly on a bound and must count in that bucket.
  for (const double seconds : {0.1, 0.5, 1.0, 5.0}) histogram.observe(seconds);

  const auto exposition = parse_exposition(registry.render());
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  ASSERT_TRUE(exposition.problems.empty()) << exposition.problems.front();
  struct Bucket {
    std::string le;
    double count;
  };
  // Counts add up from bucket to bucket: 0.1 alone is within the first, 0.5 and 1.0 join it in the
  // second for 3, and 5.0 is only in +Inf for 4.
  for (const auto& [le, count] : std::vector<Bucket>{{"0.1", 1}, {"1", 3}, {"+Inf", 4}}) {
    EXPECT_EQ(exposition.value("work_seconds_bucket", {{"kind", "sample"}, {"le", le}}), count)
        << "le=" << le;
  }
  EXPECT_EQ(exposition.value("work_seconds_count", {{"kind", "sample"}}), 4);
  // 0.1 has no exact binary form, so the sum is compared with a small tolerance.
  EXPECT_DOUBLE_EQ(*exposition.value("work_seconds_sum", {{"kind", "sample"}}), 6.6);
}

TEST(MetricsRegistry, LabelValuesAndHelpReadBackWhateverTheyHold) {
  Registry registry;
  // Holds the three characters that need escaping in a label value: the quote, the backslash and
  // the line feed. The lookup below finds the sample only if parsing gives back this very text.
  const std::string awkward = "a \"quoted\" back\\slash\nand a new line";
  // A raw line feed in the help would leave "On two lines" as a line of its own, which the parser
  // reports as malformed.
  registry
      .counter("things_total", "Things.\nOn two lines \\ with a backslash.", {{"what", awkward}})
      .add(3);
  registry.gauge("level", "A level.").set(-2);

  const auto exposition = parse_exposition(registry.render());
  ASSERT_TRUE(exposition.problems.empty()) << exposition.problems.front();
  EXPECT_EQ(exposition.value("things_total", {{"what", awkward}}), 3);
  EXPECT_EQ(exposition.value("level"), -2);
  EXPECT_EQ(exposition.types.at("things_total"), "counter");
}

TEST(MetricsRegistry, RefusesDeclarationsThatBreakTheFormat) {
  struct Case {
    std::string name;
    std::function<void(Registry&)> declare;
  };
  // The first five are wrong in a single declaration, the last two only through their second call.
  // In the final case the label values differ, so the clash is over the type and not over a
  // repeated series.
  const std::vector<Case> cases = {
      {"metric name with a dash", [](Registry& r) { r.counter("bad-name", "x"); }},
      {"label name with a colon",
       [](Registry& r) {
         r.gauge("g", "x", {{"a:b", "1"}});
       }},
      {"reserved label name",
       [](Registry& r) {
         r.gauge("g", "x", {{"__name", "1"}});
       }},
      {"histogram labelled le",
       [](Registry& r) {
         r.histogram("h", "x", {1}, {{"le", "1"}});
       }},
      {"bounds not ascending",
       [](Registry& r) {
         r.histogram("h", "x", {1, 0.5});
       }},
      {"same series twice",
       [](Registry& r) {
         r.counter("c_total", "x", {{"a", "1"}});
         r.counter("c_total", "x", {{"a", "1"}});
       }},
      {"one name, two types",
       [](Registry& r) {
         r.counter("c_total", "x", {{"a", "1"}});
         r.gauge("c_total", "x", {{"a", "2"}});
       }},
  };
  for (const auto& c : cases) {
    // A new registry for each case, so a throw cannot come from a name declared by the case
    // before.
    Registry registry;
    EXPECT_THROW(c.declare(registry), std::logic_error) << c.name;
  }
}

}  // namespace
}  // namespace quorvel::metrics
