/*
 * Defines the operations behind page commands and routes each call to its handler. At start-up one
 * function per group fills the router's map; afterwards Dispatch checks the grant, finds the
 * handler and passes it the calling window, the arguments and the reply. Handlers check their
 * arguments first and answer a bad one with an error before acting. Those that need the context
 * hold a reference to it and read it at each call, so its pointers and its window function must be
 * set before the first command arrives.
 */
#include "core/command_router.h"

#include <cmath>
#include <limits>
#include <utility>

#include "core/app_identity.h"
#include "core/grants.h"
#include "core/url_scope.h"

namespace quorvel::host {
namespace {

using nlohmann::json;

CommandResult InvalidArg(const std::string& command, const std::string& name,
                         const std::string& expected) {
  return CommandResult::Error(
      ErrorKind::kInvalidArgs,
      "invalid argument `" + name + "` for command `" + command + "`: expected " + expected);
}

// The string argument `name`, or the error refusing the call.
std::variant<std::string, CommandResult> StringArg(const std::string& command, const json& args,
                                                   const std::string& name) {
  // `args` may be null when the page passed nothing; this test keeps `at` below from throwing.
  if (!args.is_object() || !args.contains(name)) {
    return CommandResult::Error(ErrorKind::kInvalidArgs, "missing required argument `" + name +
                                                             "` for command `" + command + "`");
  }
  const json& value = args.at(name);
  // The type is tested first because `get_ref` throws on anything but a string. It also lets the
  // emptiness test run without a copy.
  if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
    return InvalidArg(command, name, "a non-empty string");
  }
  return value.get<std::string>();
}

void RegisterOpener(CommandRouter& router, const HostContext& context) {
  router.Register("opener:open_url", [&context](HostWindow&, const json& args, const Reply& reply) {
    auto url = StringArg("opener:open_url", args, "url");
    // A CommandResult in the variant means the argument was refused; returning here ensures a
    // single reply and no further action.
    if (auto* error = std::get_if<CommandResult>(&url)) return reply(*error);
    const auto& text = std::get<std::string>(url);
    // Checked before the opener is called, so a refused address never reaches it.
    if (!IsOpenableUrl(text)) {
      return reply(CommandResult::Error(
          ErrorKind::kNotAllowed,
          "not allowed: the opener only opens mailto:, tel:, http:// and https:// addresses"));
    }
    // The opener receives the reply and gives the outcome itself; replying here as well would
    // answer the page twice.
    context.opener->OpenUrl(text, reply);
  });
  router.Register("opener:reveal_item_in_dir",
                  [&context](HostWindow&, const json& args, const Reply& reply) {
                    auto path = StringArg("opener:reveal_item_in_dir", args, "path");
                    if (auto* error = std::get_if<CommandResult>(&path)) {
                      return reply(*error);
                    }
                    context.opener->RevealItem(std::get<std::string>(path), reply);
                  });
}

// Registers the updater commands only to refuse them, so a page gets this specific message instead
// of Dispatch's general one for a command without a handler.
void RegisterUpdater(CommandRouter& router) {
  for (const char* command :
       {"updater:check", "updater:download", "updater:install", "updater:download_and_install"}) {
    router.Register(command, [](HostWindow&, const json&, const Reply& reply) {
      reply(CommandResult::Error(ErrorKind::kUnsupported,
                                 "updates are not available in this build of the program"));
    });
  }
}

void RegisterProcess(CommandRouter& router, const HostContext& context) {
  router.Register("process:exit", [&context](HostWindow&, const json& args, const Reply& reply) {
    // A call without `code` exits with 0.
    int code = 0;
    if (args.is_object() && args.contains("code")) {
      const json& value = args.at("code");
      // The range is tested in 64 bits before narrowing to `int`, so 2147483648 is refused instead
      // of wrapping. A float such as 1.0 is refused too, unlike in `set_badge_count`.
      if (!value.is_number_integer() || value.get<int64_t>() < std::numeric_limits<int>::min() ||
          value.get<int64_t>() > std::numeric_limits<int>::max()) {
        return reply(InvalidArg("process:exit", "code", "an integer"));
      }
      code = value.get<int>();
    }
    // The reply goes out first, since after Exit there may be no chance left to answer the page;
    // restart keeps the same order.
    reply(CommandResult::Ok());
    context.process->Exit(code);
  });
  router.Register("process:restart", [&context](HostWindow&, const json&, const Reply& reply) {
    reply(CommandResult::Ok());
    context.process->Restart();
  });
}

void RegisterDeepLink(CommandRouter& router, const HostContext& context) {
  router.Register("deep_link:get_current",
                  [&context](HostWindow&, const json&, const Reply& reply) {
                    // Answers null without a link, otherwise an array holding that one link. The
                    // link is not cleared, so asking again gives the same answer.
                    if (!context.deep_link) return reply(CommandResult::Ok(nullptr));
                    reply(CommandResult::Ok(json::array({*context.deep_link})));
                  });
}

void RegisterApp(CommandRouter& router, const HostContext& context) {
  // Takes a function instead of a value, so context fields are read when the page asks. The stored
  // handler owns that function and keeps nothing of this helper, which ends with RegisterApp.
  auto constant = [&router](const char* command, std::function<json()> value) {
    router.Register(command,
                    [value = std::move(value)](HostWindow&, const json&, const Reply& reply) {
                      reply(CommandResult::Ok(value()));
                    });
  };
  constant("app:version", [&context] { return context.version; });
  constant("app:name", [] { return kProductName; });
  constant("app:identifier", [] { return kIdentifier; });
  constant("app:shell_version", [&context] { return context.shell_version; });
  constant("app:bundle_type", [] { return "deb"; });
}

void RegisterEvents(CommandRouter& router, const HostContext& context) {
  // Listening is kept by the page's bridge; the host only checks the grant and the name.
  for (const char* command : {"event:listen", "event:unlisten"}) {
    // Capturing the bare pointer is enough: `command` points to a string literal, which outlives
    // the loop and the router.
    router.Register(command, [command](HostWindow&, const json& args, const Reply& reply) {
      auto event = StringArg(command, args, "event");
      if (auto* error = std::get_if<CommandResult>(&event)) return reply(*error);
      reply(CommandResult::Ok());
    });
  }
  router.Register("event:emit", [&context](HostWindow&, const json& args, const Reply& reply) {
    auto event = StringArg("event:emit", args, "event");
    if (auto* error = std::get_if<CommandResult>(&event)) return reply(*error);
    // StringArg has already shown that `args` is an object, so `value` cannot throw for its type;
    // a missing payload becomes null.
    json payload = args.value("payload", json());
    // The sender is not left out: its own window receives the event as well if it is in the list.
    for (HostWindow* window : context.windows()) {
      window->DeliverEvent(std::get<std::string>(event), payload);
    }
    reply(CommandResult::Ok());
  });
  router.Register("event:emit_to", [&context](HostWindow&, const json& args, const Reply& reply) {
    // The target is checked before the event, so a call missing both reports `target`.
    auto target = StringArg("event:emit_to", args, "target");
    if (auto* error = std::get_if<CommandResult>(&target)) return reply(*error);
    auto event = StringArg("event:emit_to", args, "event");
    if (auto* error = std::get_if<CommandResult>(&event)) return reply(*error);
    json payload = args.value("payload", json());
    // Each window with the label receives the event. When none matches, nothing is delivered and
    // the reply is still a success.
    for (HostWindow* window : context.windows()) {
      if (window->label() == std::get<std::string>(target)) {
        window->DeliverEvent(std::get<std::string>(event), payload);
      }
    }
    reply(CommandResult::Ok());
  });
}

void RegisterWindow(CommandRouter& router) {
  // Builds a handler that takes a new state from the calling window at each call and answers with
  // the part `read` picks. A page therefore sees only its own window here.
  auto query = [&router](const char* command, std::function<json(const WindowState&)> read) {
    router.Register(command,
                    [read = std::move(read)](HostWindow& caller, const json&, const Reply& reply) {
                      reply(CommandResult::Ok(read(caller.State())));
                    });
  };
  query("window:title", [](const WindowState& s) { return s.title; });
  query("window:inner_size", [](const WindowState& s) {
    return json{{"width", s.inner_width}, {"height", s.inner_height}};
  });
  query("window:outer_size", [](const WindowState& s) {
    return json{{"width", s.outer_width}, {"height", s.outer_height}};
  });
  query("window:outer_position", [](const WindowState& s) { return json{{"x", s.x}, {"y", s.y}}; });
  query("window:scale_factor", [](const WindowState& s) { return s.scale_factor; });
  query("window:is_fullscreen", [](const WindowState& s) { return s.fullscreen; });
  query("window:is_minimized", [](const WindowState& s) { return s.minimized; });
  query("window:is_maximized", [](const WindowState& s) { return s.maximized; });
  query("window:is_focused", [](const WindowState& s) { return s.focused; });
  query("window:is_decorated", [](const WindowState& s) { return s.decorated; });
  query("window:is_resizable", [](const WindowState& s) { return s.resizable; });
  query("window:is_visible", [](const WindowState& s) { return s.visible; });

  // The three actions below also work on the caller alone and answer with a null value.
  router.Register("window:show", [](HostWindow& caller, const json&, const Reply& reply) {
    caller.Show();
    reply(CommandResult::Ok());
  });
  router.Register("window:unminimize", [](HostWindow& caller, const json&, const Reply& reply) {
    caller.Unminimize();
    reply(CommandResult::Ok());
  });
  router.Register("window:set_focus", [](HostWindow& caller, const json&, const Reply& reply) {
    caller.SetFocus();
    reply(CommandResult::Ok());
  });
}

void RegisterBadge(CommandRouter& router, const HostContext& context) {
  router.Register("set_badge_count", [&context](HostWindow&, const json& args, const Reply& reply) {
    // Parsing comes first, so a refused count leaves the published badge as it was.
    auto count = ParseBadgeCount(args);
    if (auto* error = std::get_if<CommandResult>(&count)) return reply(*error);
    context.badge->Publish(std::get<uint32_t>(count));
    reply(CommandResult::Ok());
  });
}

}  // namespace

std::variant<uint32_t, CommandResult> ParseBadgeCount(const json& args) {
  if (!args.is_object() || !args.contains("count")) {
    return CommandResult::Error(ErrorKind::kInvalidArgs,
                                "missing required argument `count` for command `set_badge_count`");
  }
  const json& count = args.at("count");
  // A whole number written as 12.0 arrives as a float; it is still an integer.
  std::optional<double> number;
  // Tested before the signed case because the library's `is_number_integer` is true for unsigned
  // values too. A value that is too large, such as 4294967296, falls through to the error at the
  // end.
  if (count.is_number_unsigned()) {
    uint64_t v = count.get<uint64_t>();
    if (v <= std::numeric_limits<uint32_t>::max()) return static_cast<uint32_t>(v);
  } else if (count.is_number_integer()) {
    // The JSON parser stores whole numbers from 0 up as unsigned, so from parsed text only
    // negative ones get here; signed values built in code can be either.
    int64_t v = count.get<int64_t>();
    if (v >= 0 && v <= std::numeric_limits<uint32_t>::max()) return static_cast<uint32_t>(v);
  } else if (count.is_number_float()) {
    number = count.get<double>();
  }
  // 12.0 equals its floor and passes as 12, while 12.5 does not. The range must be settled before
  // the cast, because converting a double that does not fit is undefined.
  if (number && std::isfinite(*number) && std::floor(*number) == *number && *number >= 0 &&
      *number <= std::numeric_limits<uint32_t>::max()) {
    return static_cast<uint32_t>(*number);
  }
  return InvalidArg("set_badge_count", "count", "an integer from 0 to 4294967295");
}

// Registering a name again replaces its earlier handler.
void CommandRouter::Register(const std::string& command, Handler handler) {
  handlers_[command] = std::move(handler);
}

void CommandRouter::Dispatch(HostWindow& caller, const std::string& command, const json& args,
                             const Reply& reply) const {
  // Checked before the lookup, so a window without the grant gets the same refusal whether or not
  // the command has a handler.
  if (!IsCommandAllowed(caller.label(), command)) {
    return reply(CommandResult::Error(
        ErrorKind::kNotAllowed,
        "not allowed: `" + command + "` is not granted to window `" + caller.label() + "`"));
  }
  // A grant does not imply a handler: "window:theme" is granted to the main window, but
  // RegisterHostCommands adds nothing for it.
  auto it = handlers_.find(command);
  if (it == handlers_.end()) {
    return reply(CommandResult::Error(ErrorKind::kUnsupported,
                                      "`" + command + "` is not available in this program"));
  }
  // The arguments are passed by reference, so a handler that answers later must keep its own copy
  // of `reply`.
  it->second(caller, args, reply);
}

// The groups share no command name, so none replaces another's handler.
void RegisterHostCommands(CommandRouter& router, const HostContext& context) {
  RegisterOpener(router, context);
  RegisterUpdater(router);
  RegisterProcess(router, context);
  RegisterDeepLink(router, context);
  RegisterApp(router, context);
  RegisterEvents(router, context);
  RegisterWindow(router);
  RegisterBadge(router, context);
}

}  // namespace quorvel::host
