#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>
#include <vector>

#include "core/platform.h"

namespace quorvel::host {

// Opens addresses and folders with the desktop's default handlers (GIO).
class GioOpener final : public ExternalOpener {
 public:
  void OpenUrl(const std::string& url, Reply reply) override;
  void RevealItem(const std::string& path, Reply reply) override;
};

// Publishes the count with the Unity launcher-entry D-Bus signal, which docks such as Dash to
// Dock and Plank show on the program's icon. Without a session bus nothing happens.
class UnityBadge final : public BadgePublisher {
 public:
  explicit UnityBadge(std::string desktop_entry);
  ~UnityBadge() override;
  UnityBadge(const UnityBadge&) = delete;
  UnityBadge& operator=(const UnityBadge&) = delete;
  void Publish(uint32_t count) override;

 private:
  void Emit(GDBusConnection* bus, uint32_t count);

  std::string app_uri_;
  GDBusConnection* bus_ = nullptr;
  bool bus_requested_ = false;
  int64_t pending_count_ = -1;  // the latest count while the bus is being connected
};

// Ends the main loop; restart starts this executable again first.
class GtkProcessControl final : public ProcessControl {
 public:
  GtkProcessControl(GMainLoop* loop, std::vector<std::string> restart_args);
  void Exit(int code) override;
  void Restart() override;
  int exit_code() const { return exit_code_; }

 private:
  GMainLoop* loop_;
  std::vector<std::string> restart_args_;
  int exit_code_ = 0;
};

}  // namespace quorvel::host
