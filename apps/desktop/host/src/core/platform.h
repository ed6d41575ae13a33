#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/command_result.h"

// What the platform-neutral host needs from a desktop toolkit. The GTK + WebKitGTK
// implementation lives in gtk/; a WebView2 one would sit beside it.

namespace quorvel::host {

struct WindowState {
  std::string title;
  int inner_width = 0, inner_height = 0;
  int outer_width = 0, outer_height = 0;
  int x = 0, y = 0;  // outer position on the screen
  double scale_factor = 1;
  bool fullscreen = false, minimized = false, maximized = false, focused = false;
  bool decorated = true, resizable = true, visible = true;
};

// A top-level window with one web view, as seen by page commands.
class HostWindow {
 public:
  virtual ~HostWindow() = default;
  virtual const std::string& label() const = 0;
  virtual WindowState State() const = 0;
  virtual void Show() = 0;
  virtual void Unminimize() = 0;
  virtual void SetFocus() = 0;
  // Delivers a host event to the page's listeners of `event`.
  virtual void DeliverEvent(const std::string& event, const nlohmann::json& payload) = 0;
};

// Hands addresses and files to the system's default handlers.
class ExternalOpener {
 public:
  virtual ~ExternalOpener() = default;
  // `url` is already checked against the opener's scope.
  virtual void OpenUrl(const std::string& url, Reply reply) = 0;
  // Shows the folder holding `path`.
  virtual void RevealItem(const std::string& path, Reply reply) = 0;
};

// Publishes the unread count where the desktop shows application badges; ignored elsewhere.
class BadgePublisher {
 public:
  virtual ~BadgePublisher() = default;
  virtual void Publish(uint32_t count) = 0;
};

class ProcessControl {
 public:
  virtual ~ProcessControl() = default;
  // Ends the event loop; the process then exits with `code`.
  virtual void Exit(int code) = 0;
  // Starts a new instance of the program, then ends this one.
  virtual void Restart() = 0;
};

}  // namespace quorvel::host
