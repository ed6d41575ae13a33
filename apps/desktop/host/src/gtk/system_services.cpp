/*
 * Implements the opener, badge and process services on top of GIO and GLib. Launches and the bus
 * connection are asynchronous: their results come back through the main loop, so it must be
 * running for a reply or a first badge to appear. The process service ends that same loop and
 * keeps the exit code for whoever started it.
 */
#include "gtk/system_services.h"

#include <utility>

namespace quorvel::host {
namespace {

// Carries a Reply through a GIO callback.
struct PendingReply {
  Reply reply;
};

void OnLaunched(GObject*, GAsyncResult* result, gpointer data) {
  // Takes back the object allocated in LaunchDefault, so it is freed on both paths.
  std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(data));
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result, &error) != FALSE) {
    pending->reply(CommandResult::Ok());
    return;
  }
  std::string message = std::string("could not open: ") + (error ? error->message : "unknown");
  g_clear_error(&error);
  pending->reply(CommandResult::Error(ErrorKind::kFailed, message));
}

void LaunchDefault(const std::string& uri, Reply reply) {
  g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, OnLaunched,
                                          new PendingReply{std::move(reply)});
}

}  // namespace

void GioOpener::OpenUrl(const std::string& url, Reply reply) {
  LaunchDefault(url, std::move(reply));
}

void GioOpener::RevealItem(const std::string& path, Reply reply) {
  // Checked up front, so a bad path is answered at once and no launch is started.
  if (!g_path_is_absolute(path.c_str()) || !g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
    return reply(CommandResult::Error(ErrorKind::kInvalidArgs,
                                      "invalid argument `path` for command "
                                      "`opener:reveal_item_in_dir`: expected an existing "
                                      "absolute path"));
  }
  gchar* folder = g_path_get_dirname(path.c_str());
  gchar* uri = g_filename_to_uri(folder, nullptr, nullptr);
  std::string folder_uri = uri != nullptr ? uri : "";
  g_free(uri);
  g_free(folder);
  LaunchDefault(folder_uri, std::move(reply));
}

UnityBadge::UnityBadge(std::string desktop_entry)
    : app_uri_("application://" + std::move(desktop_entry)) {}

UnityBadge::~UnityBadge() {
  if (bus_ != nullptr) g_object_unref(bus_);
}

void UnityBadge::Publish(uint32_t count) {
  if (bus_ != nullptr) return Emit(bus_, count);
  // Only the latest count is kept: 3 then 5 before the connection is ready sends just 5.
  pending_count_ = count;
  if (bus_requested_) return;
  // Never reset, so the connection is tried once; if that fails, later counts are stored but not
  // sent.
  bus_requested_ = true;
  // Connecting may take a while (or fail where there is no session bus): never block the page.
  g_bus_get(
      G_BUS_TYPE_SESSION, nullptr,
      [](GObject*, GAsyncResult* result, gpointer self) {
        auto* badge = static_cast<UnityBadge*>(self);
        badge->bus_ = g_bus_get_finish(result, nullptr);
        if (badge->bus_ != nullptr && badge->pending_count_ >= 0) {
          badge->Emit(badge->bus_, static_cast<uint32_t>(badge->pending_count_));
        }
      },
      this);
}

void UnityBadge::Emit(GDBusConnection* bus, uint32_t count) {
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count));
  // A count of 0 hides the badge instead of showing a zero.
  g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(count > 0));
  // The null destination broadcasts the signal. Building the message also consumes `properties`,
  // so it needs no clearing.
  g_dbus_connection_emit_signal(bus, nullptr, "/com/quorvel/desktop/launcher",
                                "com.canonical.Unity.LauncherEntry", "Update",
                                g_variant_new("(sa{sv})", app_uri_.c_str(), &properties), nullptr);
}

GtkProcessControl::GtkProcessControl(GMainLoop* loop, std::vector<std::string> restart_args)
    : loop_(loop), restart_args_(std::move(restart_args)) {}

void GtkProcessControl::Exit(int code) {
  // Set before quitting, since the code is read once the loop has returned.
  exit_code_ = code;
  g_main_loop_quit(loop_);
}

void GtkProcessControl::Restart() {
  gchar* self = g_file_read_link("/proc/self/exe", nullptr);
  if (self != nullptr) {
    // Borrows the strings of `restart_args_`, which outlive the spawn call; the list must end with
    // a null.
    std::vector<gchar*> argv{self};
    for (auto& arg : restart_args_) argv.push_back(arg.data());
    argv.push_back(nullptr);
    g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                  nullptr);
    g_free(self);
  }
  Exit(0);
}

}  // namespace quorvel::host
