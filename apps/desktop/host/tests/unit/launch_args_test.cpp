/*
 * Checks how ParseLaunchArgs turns the program's arguments into launch options: an optional deep
 * link and the two flags --dev and --automation.
 */
#include "core/launch_args.h"

#include <gtest/gtest.h>

namespace quorvel::host {
namespace {

TEST(LaunchArgsTest, OneQuorvelUrlBecomesTheDeepLink) {
  struct Case {
    std::vector<std::string> args;
    const char* deep_link;  // nullptr: none
  };
  const Case cases[] = {
      {{"quorvel://event?id=E1"}, "quorvel://event?id=E1"},
      {{"quorvel://manager/live"}, "quorvel://manager/live"},
      {{"quorvel:///checkin"}, "quorvel:///checkin"},
      {{"QUORVEL://dashboard?tab=games"}, "QUORVEL://dashboard?tab=games"},
      {{"--automation", "quorvel://history"}, "quorvel://history"},
      {{"quorvel://history", "--dev"}, "quorvel://history"},
      {{}, nullptr},
      {{"quorvel-staging://event?id=E1"}, nullptr},
      {{"https://example.com"}, nullptr},
      {{"quorvel"}, nullptr},
      {{"://history"}, nullptr},
      {{"quorvel://has space"}, nullptr},
      {{"1quorvel://x"}, nullptr},
      {{""}, nullptr},
      {{"quorvel://a", "quorvel://b"}, nullptr},
      {{"quorvel://a", "extra"}, nullptr},
  };
  for (const auto& c : cases) {
    LaunchOptions options = ParseLaunchArgs(c.args);
    std::string shown = testing::PrintToString(c.args);
    // The null case is handled apart because a null pointer cannot be compared as a string.
    if (c.deep_link == nullptr) {
      EXPECT_FALSE(options.deep_link.has_value()) << shown;
    } else {
      EXPECT_EQ(options.deep_link, c.deep_link) << shown;
    }
  }
}

// Flags work alone or together, and a flag is never mistaken for a deep link.
TEST(LaunchArgsTest, ReadsTheProgramFlags) {
  EXPECT_FALSE(ParseLaunchArgs({}).dev);
  EXPECT_FALSE(ParseLaunchArgs({}).automation);
  EXPECT_TRUE(ParseLaunchArgs({"--dev"}).dev);
  EXPECT_TRUE(ParseLaunchArgs({"--automation"}).automation);
  LaunchOptions both = ParseLaunchArgs({"--automation", "--dev"});
  EXPECT_TRUE(both.dev && both.automation);
  EXPECT_FALSE(both.deep_link.has_value());
}

}  // namespace
}  // namespace quorvel::host
