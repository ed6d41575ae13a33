#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "core/command_router.h"
#include "core/platform.h"

namespace quorvel::host {

struct MainWindowOptions {
  std::string label;
  std::string title;
  int width = 0, height = 0, min_width = 0, min_height = 0;
  std::string start_url;
  // Pages from this origin may use the bridge; any other page is refused.
  std::string trusted_origin;
  bool automation = false;  // the view is driven by WebKitWebDriver
  bool developer_tools = false;
};

// The window labelled `label`: a GTK window holding one WebKit web view with the bridge and the
// opener script injected. Closing it destroys it; `on_closed` then runs.
class MainWindow final : public HostWindow {
 public:
  MainWindow(WebKitWebContext* context, const CommandRouter& router, MainWindowOptions options,
             std::function<void()> on_closed);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Shows the window centred and loads the start page.
  void Open();
  WebKitWebView* web_view() const { return web_view_; }

  const std::string& label() const override { return options_.label; }
  WindowState State() const override;
  void Show() override;
  void Unminimize() override;
  void SetFocus() override;
  void DeliverEvent(const std::string& event, const nlohmann::json& payload) override;

 private:
  static gboolean OnScriptMessage(WebKitUserContentManager* manager, JSCValue* value,
                                  WebKitScriptMessageReply* reply, gpointer self);
  static void OnDestroy(GtkWidget* widget, gpointer self);
  void HandleMessage(JSCValue* value, WebKitScriptMessageReply* reply);
  bool CallerIsTrusted() const;
  void InstallFileDropHandling();

  const CommandRouter& router_;
  MainWindowOptions options_;
  std::function<void()> on_closed_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* web_view_ = nullptr;
  WebKitUserContentManager* content_manager_ = nullptr;
};

}  // namespace quorvel::host
