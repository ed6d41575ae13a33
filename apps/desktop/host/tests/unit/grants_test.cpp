/*
 * Checks which commands each window label may call, by running a table of label and command pairs
 * through IsCommandAllowed. Any change to the grants should come with a matching row here.
 */
#include "core/grants.h"

#include <gtest/gtest.h>

namespace quorvel::host {
namespace {

// One question to the grant table and its expected answer; the label names the calling window.
struct GrantCase {
  const char* label;
  const char* command;
  bool allowed;
};

// Labels and commands must match exactly. "Main" is not "main", an empty label gets nothing, and
// "app:version " with a trailing space is refused. A group name alone, as "menu" or "menu:", is
// not a command even though menu:popup is granted.
TEST(GrantsTest, FollowTheTableForEachWindowLabel) {
  const GrantCase cases[] = {
      // The host's own command: every window.
      {"main", "set_badge_count", true},
      {"other", "set_badge_count", true},
      // Granted groups, main window only.
      {"main", "app:version", true},
      {"main", "event:listen", true},
      {"main", "event:emit_to", true},
      {"main", "menu:popup", true},
      {"main", "tray:set_tooltip", true},
      {"main", "path:join", true},
      {"main", "window:inner_size", true},
      {"main", "window:title", true},
      {"main", "window:show", true},
      {"main", "window:unminimize", true},
      {"main", "window:set_focus", true},
      {"main", "opener:open_url", true},
      {"main", "opener:reveal_item_in_dir", true},
      {"main", "process:exit", true},
      {"main", "process:restart", true},
      {"main", "updater:download_and_install", true},
      {"main", "deep_link:get_current", true},
      {"other", "app:version", false},
      {"other", "window:show", false},
      {"", "deep_link:get_current", false},
      {"Main", "app:version", false},
      // Never granted.
      {"main", "window:close", false},
      {"main", "window:set_size", false},
      {"main", "window:minimize", false},
      {"main", "window:set_position", false},
      {"main", "window:set_title", false},
      {"main", "window:create", false},
      {"main", "deep_link:register", false},
      {"main", "deep_link:unregister", false},
      {"main", "shell:execute", false},
      {"main", "menu:", false},
      {"main", "menu", false},
      {"main", "", false},
      {"main", "app:version ", false},
  };
  for (const auto& c : cases) {
    // The quotes in the message make an empty label or a trailing space visible when a row fails.
    EXPECT_EQ(IsCommandAllowed(c.label, c.command), c.allowed)
        << "window '" << c.label << "', command '" << c.command << "'";
  }
}

}  // namespace
}  // namespace quorvel::host
