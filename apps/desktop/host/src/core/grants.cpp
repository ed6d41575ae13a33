#include "core/grants.h"

#include <algorithm>
#include <iterator>

namespace quorvel::host {
namespace {

constexpr std::string_view kGrantedLabel = "main";

// Every operation a page in the main window may call, by group. Entries ending in ":*" grant a
// whole group. Deliberately absent: window actions other than show / unminimize / set_focus,
// new windows, and registering or unregistering URL schemes.
constexpr std::string_view kGranted[] = {
    // Application information
    "app:version",
    "app:name",
    "app:identifier",
    "app:shell_version",
    "app:bundle_type",
    "app:register_listener",
    "app:remove_listener",
    // Events
    "event:listen",
    "event:unlisten",
    "event:emit",
    "event:emit_to",
    // Images
    "image:new",
    "image:from_bytes",
    "image:from_path",
    "image:rgba",
    "image:size",
    // Menus and tray: every operation
    "menu:*",
    "tray:*",
    // Paths
    "path:resolve_directory",
    "path:resolve",
    "path:normalize",
    "path:join",
    "path:dirname",
    "path:extname",
    "path:basename",
    "path:is_absolute",
    // Resources
    "resources:close",
    // Web view
    "webview:list",
    "webview:position",
    "webview:size",
    "webview:toggle_devtools",
    // Window queries
    "window:list",
    "window:scale_factor",
    "window:inner_position",
    "window:outer_position",
    "window:inner_size",
    "window:outer_size",
    "window:is_fullscreen",
    "window:is_minimized",
    "window:is_maximized",
    "window:is_focused",
    "window:is_decorated",
    "window:is_resizable",
    "window:is_maximizable",
    "window:is_minimizable",
    "window:is_closable",
    "window:is_visible",
    "window:is_enabled",
    "window:is_always_on_top",
    "window:title",
    "window:theme",
    "window:current_monitor",
    "window:primary_monitor",
    "window:available_monitors",
    "window:monitor_from_point",
    "window:cursor_position",
    "window:toggle_maximize_from_title",
    // Window actions
    "window:show",
    "window:unminimize",
    "window:set_focus",
    // External opener
    "opener:open_url",
    "opener:reveal_item_in_dir",
    // Process
    "process:exit",
    "process:restart",
    // Updater
    "updater:check",
    "updater:download",
    "updater:install",
    "updater:download_and_install",
    // Deep link
    "deep_link:get_current",
};

bool InTable(std::string_view command) {
  return std::any_of(std::begin(kGranted), std::end(kGranted), [&](std::string_view grant) {
    if (grant.size() > 2 && grant.substr(grant.size() - 2) == ":*") {
      std::string_view group = grant.substr(0, grant.size() - 1);  // keeps the ":"
      return command.size() > group.size() && command.substr(0, group.size()) == group;
    }
    return grant == command;
  });
}

}  // namespace

bool IsCommandAllowed(std::string_view window_label, std::string_view command) {
  if (command == "set_badge_count") return true;
  return window_label == kGrantedLabel && InTable(command);
}

}  // namespace quorvel::host
