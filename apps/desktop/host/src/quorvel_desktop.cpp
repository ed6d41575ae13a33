/*
 * Builds the program from its parts and runs it until the main loop ends. Launch options are read
 * first, then the services and command router are set up, the embedded client is opened, and the
 * window is created on a web context that serves it. The parts are locals of one function and
 * point at each other, so they are released in a set order: window, web context, loop. Start-up
 * failures leave early with code 1, otherwise the code comes from the process service.
 */
#include "quorvel_desktop.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app_identity.h"
#include "core/asset_pack.h"
#include "core/command_router.h"
#include "core/launch_args.h"
#include "embedded_export.h"
#include "gtk/asset_scheme.h"
#include "gtk/main_window.h"
#include "gtk/system_services.h"

namespace quorvel::host {
namespace {

// Returns the exit code, so a caller can report and leave in one statement.
int Fatal(const std::string& reason) {
  (void)std::fprintf(stderr, "quorvel: building the application failed: %s\n", reason.c_str());
  return 1;
}

std::string ShellVersion() {
  return "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
         std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

// Local storage, the sign-in and caches live in per-user folders named after the identifier.
WebKitWebContext* CreateWebContext() {
  gchar* data_dir = g_build_filename(g_get_user_data_dir(), kIdentifier, nullptr);
  gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), kIdentifier, nullptr);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
  // The data manager keeps its own copies of both paths.
  g_free(data_dir);
  g_free(cache_dir);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  // The context holds its own reference to the data manager.
  g_object_unref(data);
  return context;
}

// Lets WebKitWebDriver drive the main window: it talks to the view built with
// is-controlled-by-automation.
void AllowAutomation(WebKitWebContext* context, MainWindow* window) {
  // WebKit lets only one context at a time accept automation.
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(
      context, "automation-started",
      G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, "quorvel");
        webkit_application_info_set_version(info, QUORVEL_HOST_VERSION_MAJOR,
                                            QUORVEL_HOST_VERSION_MINOR, QUORVEL_HOST_VERSION_PATCH);
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        // Hands the driver the existing main view instead of creating a new one. `data` is the
        // window, which must still exist when a session asks for it.
        g_signal_connect(session, "create-web-view",
                         G_CALLBACK(+[](WebKitAutomationSession*, gpointer w) {
                           return static_cast<MainWindow*>(w)->web_view();
                         }),
                         data);
      }),
      window);
}

}  // namespace

int quorvel_desktop(int argc, char** argv) {
  // 1. The shell: the window toolkit and its display.
  if (gtk_init_check(&argc, &argv) == FALSE) return Fatal("no display is available");
  g_set_prgname("quorvel");
  g_set_application_name(kProductName);
  // Runs after GTK's initialisation, which removes the arguments it recognises from `argv`; the
  // first entry is the program name and is skipped.
  LaunchOptions options = ParseLaunchArgs(std::vector<std::string>(argv + 1, argv + argc));
  // WebKitWebDriver sets this to reach the program; anywhere else it would open an inspector port.
  if (!options.automation) {
    // Has to happen before the web context is created further down, as WebKit reads these
    // variables itself.
    g_unsetenv("WEBKIT_INSPECTOR_SERVER");
    g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
  }

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::vector<std::string> restart_args;
  // Only the development switch survives a restart; a deep link or automation does not carry over.
  if (options.dev) restart_args.emplace_back("--dev");
  GioOpener opener;
  UnityBadge badge(kDesktopEntry);
  GtkProcessControl process(loop, restart_args);
  std::unique_ptr<MainWindow> window;

  // 2-3. The extensions in their fixed order, then the host's own command.
  HostContext context;
  context.version = kVersion;
  context.shell_version = ShellVersion();
  context.deep_link = options.deep_link;
  context.opener = &opener;
  context.badge = &badge;
  context.process = &process;
  // Captures the variable by reference because the window is created later. Until then the list is
  // empty, so commands have to cope with no window.
  context.windows = [&window] {
    return window ? std::vector<HostWindow*>{window.get()} : std::vector<HostWindow*>{};
  };
  CommandRouter router;
  RegisterHostCommands(router, context);

  // 4. The application: embedded export, web context, main window.
  std::optional<AssetPack> pack = AssetPack::Open(EmbeddedExport());
  if (!pack) return Fatal("the embedded web client is unreadable");
  if (!pack->Contains("index.html")) return Fatal("the embedded web client has no index.html");
  WebKitWebContext* web_context = CreateWebContext();
  // The scheme handler keeps a bare pointer to `pack`, a local that lives until return, after the
  // context is released below.
  RegisterAssetScheme(web_context, &*pack);

  MainWindowOptions window_options;
  window_options.label = kMainWindow.label;
  window_options.title = kMainWindow.title;
  window_options.width = kMainWindow.width;
  window_options.height = kMainWindow.height;
  window_options.min_width = kMainWindow.min_width;
  window_options.min_height = kMainWindow.min_height;
  window_options.start_url =
      options.dev ? std::string(kDevServerUrl) + "/" : std::string(kAppOrigin) + "/";
  // Has no trailing slash, unlike `start_url`, because it is compared with an origin that carries
  // no path.
  window_options.trusted_origin = options.dev ? kDevServerUrl : kAppOrigin;
  window_options.automation = options.automation;
  window_options.developer_tools = options.dev;
  // Closing the window quits the loop with code 0. The window refers to `router`, and this
  // callback to `process`; both are declared earlier and so outlive it.
  window = std::make_unique<MainWindow>(web_context, router, window_options,
                                        [&process] { process.Exit(0); });
  if (options.automation) AllowAutomation(web_context, window.get());

  // 5. The event loop; closing the window ends it.
  window->Open();
  // Blocks until GtkProcessControl quits the loop, by a closed window, an exit or a restart.
  g_main_loop_run(loop);

  // Goes first, while the web context and the services it refers to still exist. If the loop ended
  // by a command, this is what destroys the GTK window.
  window.reset();
  g_object_unref(web_context);
  g_main_loop_unref(loop);
  return process.exit_code();
}

}  // namespace quorvel::host
