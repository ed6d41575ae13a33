#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/command_result.h"
#include "core/platform.h"

namespace quorvel::host {

// The unread count of `set_badge_count`, or the argument error that refuses the call.
std::variant<uint32_t, CommandResult> ParseBadgeCount(const nlohmann::json& args);

// Answers the commands pages send through the bridge: checks the grant of the calling window,
// then runs the operation. Lives on the main thread.
class CommandRouter {
 public:
  using Handler =
      std::function<void(HostWindow& caller, const nlohmann::json& args, const Reply& reply)>;

  // Registers `command`; the extensions and the host's own command call this at start-up.
  void Register(const std::string& command, Handler handler);

  // Runs `command` for a page of `caller`; `args` is what the page passed (an object or null).
  void Dispatch(HostWindow& caller, const std::string& command, const nlohmann::json& args,
                const Reply& reply) const;

 private:
  std::map<std::string, Handler, std::less<>> handlers_;
};

struct HostContext {
  std::string version;
  std::string shell_version;
  std::optional<std::string> deep_link;
  ExternalOpener* opener = nullptr;
  BadgePublisher* badge = nullptr;
  ProcessControl* process = nullptr;
  // Every open window, for events sent to all or to one label.
  std::function<std::vector<HostWindow*>()> windows;
};

// Registers the extensions in their fixed order (external opener, updater, process control,
// deep link), the application and window operations, then the host's own `set_badge_count`.
// `context` must outlive `router`.
void RegisterHostCommands(CommandRouter& router, const HostContext& context);

}  // namespace quorvel::host
