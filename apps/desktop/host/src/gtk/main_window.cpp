/*
 * Joins a GTK window to a WebKit view and carries traffic between page and host. A page message
 * enters at OnScriptMessage, is checked for origin and shape in HandleMessage, and goes to the
 * router with a Reply that answers the page's promise. Events travel the other way as a script
 * evaluated in the view, and dropped files are turned into such an event. `window_` is null once
 * GTK has destroyed the window, which is how the destructor knows what is left to release.
 */
#include "gtk/main_window.h"

#include <utility>

#include "core/page_scripts.h"

namespace quorvel::host {
namespace {

using nlohmann::json;

// The origin ("scheme://host[:port]") of `uri`, or "" when it has none.
std::string OriginOf(const char* uri) {
  if (uri == nullptr) return {};
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr);
  if (parsed == nullptr) return {};
  std::string origin = std::string(g_uri_get_scheme(parsed)) + "://";
  if (const char* host = g_uri_get_host(parsed)) origin += host;
  if (g_uri_get_port(parsed) != -1) origin += ":" + std::to_string(g_uri_get_port(parsed));
  g_uri_unref(parsed);
  return origin;
}

// Runs in the top frame only, so embedded frames do not get the script. The two null lists mean no
// address filter, and the manager keeps its own reference to the script.
void AddUserScript(WebKitUserContentManager* manager, const char* source) {
  WebKitUserScript* script =
      webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

// Files dragged in from outside the program carry a URI list; drags inside the page do not
// count (they have a source widget).
bool IsExternalFileDrag(GdkDragContext* context) {
  if (gtk_drag_get_source_widget(context) != nullptr) return false;
  GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
  for (GList* t = gdk_drag_context_list_targets(context); t != nullptr; t = t->next) {
    // Atoms are interned, so equal names share one value and a plain comparison is enough.
    if (GDK_POINTER_TO_ATOM(t->data) == uri_list) return true;
  }
  return false;
}

// TRUE claims the drag and keeps WebKit's own handler from running; FALSE leaves in-page drags to
// it.
gboolean OnDragMotion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!IsExternalFileDrag(context)) return FALSE;
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

// Only asks for the data, which arrives later through "drag-data-received".
gboolean OnDragDrop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!IsExternalFileDrag(context)) return FALSE;
  gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
  return TRUE;
}

}  // namespace

MainWindow::MainWindow(WebKitWebContext* context, const CommandRouter& router,
                       MainWindowOptions options, std::function<void()> on_closed)
    : router_(router), options_(std::move(options)), on_closed_(std::move(on_closed)) {
  content_manager_ = webkit_user_content_manager_new();
  // The null world is the default one, where the page's own scripts run.
  webkit_user_content_manager_register_script_message_handler_with_reply(content_manager_,
                                                                         kBridgeChannel, nullptr);
  // The channel name is the signal's detail, so messages of other channels do not reach this
  // handler.
  std::string signal = std::string("script-message-with-reply-received::") + kBridgeChannel;
  g_signal_connect(content_manager_, signal.c_str(), G_CALLBACK(OnScriptMessage), this);
  // Scripts run in the order they are added, and the opener script needs the bridge in place.
  AddUserScript(content_manager_, kBridgeScript);
  AddUserScript(content_manager_, kOpenerScript);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, options_.developer_tools);
  // The context, content manager and automation flag can be set only at construction, hence
  // g_object_new with properties.
  web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                           "user-content-manager", content_manager_, "settings",
                                           settings, "is-controlled-by-automation",
                                           options_.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), options_.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), options_.width, options_.height);
  GdkGeometry hints{};
  hints.min_width = options_.min_width;
  hints.min_height = options_.min_height;
  // Only the minimum size is flagged as valid; the zeros in the other fields of `hints` are
  // ignored.
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(GTK_WINDOW(window_), TRUE);
  gtk_window_set_decorated(GTK_WINDOW(window_), TRUE);
  // The container takes ownership of the view, so the view goes away with the window.
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));
  g_signal_connect(window_, "destroy", G_CALLBACK(OnDestroy), this);
  InstallFileDropHandling();
}

// Handlers are disconnected before the window is destroyed; otherwise OnDestroy would run
// `on_closed_` from inside the destructor. After a close by the user, `window_` is already null
// and only the content manager is left.
MainWindow::~MainWindow() {
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);
  }
  g_signal_handlers_disconnect_by_data(content_manager_, this);
  g_object_unref(content_manager_);
}

void MainWindow::Open() {
  // Includes the web view, whereas Show() touches the window alone.
  gtk_widget_show_all(window_);
  gtk_window_present(GTK_WINDOW(window_));
  webkit_web_view_load_uri(web_view_, options_.start_url.c_str());
}

void MainWindow::InstallFileDropHandling() {
  // Files dropped on the window are taken by the host and announced as a "drag-drop" event;
  // the page itself never receives them.
  GtkWidget* view = GTK_WIDGET(web_view_);
  g_signal_connect(view, "drag-motion", G_CALLBACK(OnDragMotion), this);
  g_signal_connect(view, "drag-drop", G_CALLBACK(OnDragDrop), this);
  g_signal_connect(view, "drag-data-received",
                   G_CALLBACK(+[](GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                  GtkSelectionData* data, guint, guint time, gpointer self) {
                     if (!IsExternalFileDrag(context)) return;
                     // Keeps WebKit's own handler from taking the same data as well.
                     g_signal_stop_emission_by_name(widget, "drag-data-received");
                     json paths = json::array();
                     gchar** uris = gtk_selection_data_get_uris(data);
                     for (gchar** uri = uris; uris != nullptr && *uri != nullptr; ++uri) {
                       gchar* path = g_filename_from_uri(*uri, nullptr, nullptr);
                       if (path != nullptr) paths.push_back(path);
                       g_free(path);
                     }
                     g_strfreev(uris);
                     // The FALSE means the source is not asked to delete its files, as the drop is
                     // a copy.
                     gtk_drag_finish(context, TRUE, FALSE, time);
                     static_cast<MainWindow*>(self)->DeliverEvent(
                         "drag-drop", {{"paths", paths}, {"position", {{"x", x}, {"y", y}}}});
                   }),
                   this);
}

WindowState MainWindow::State() const {
  WindowState state;
  GtkWindow* window = GTK_WINDOW(window_);
  state.title = gtk_window_get_title(window);
  state.inner_width = gtk_widget_get_allocated_width(GTK_WIDGET(web_view_));
  state.inner_height = gtk_widget_get_allocated_height(GTK_WIDGET(web_view_));
  gtk_window_get_position(window, &state.x, &state.y);
  // Stand in until the window has a GDK window, whose frame extents include the decorations.
  state.outer_width = state.inner_width;
  state.outer_height = state.inner_height;
  state.scale_factor = gtk_widget_get_scale_factor(window_);
  state.decorated = gtk_window_get_decorated(window) != FALSE;
  state.resizable = gtk_window_get_resizable(window) != FALSE;
  state.visible = gtk_widget_get_visible(window_) != FALSE;
  state.focused = gtk_window_is_active(window) != FALSE;
  // Null before the window is realized; minimized, maximized and fullscreen then stay false.
  if (GdkWindow* gdk = gtk_widget_get_window(window_)) {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    state.outer_width = frame.width;
    state.outer_height = frame.height;
    GdkWindowState flags = gdk_window_get_state(gdk);
    state.minimized = (flags & GDK_WINDOW_STATE_ICONIFIED) != 0;
    state.maximized = (flags & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    state.fullscreen = (flags & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  }
  return state;
}

void MainWindow::Show() { gtk_widget_show(window_); }

void MainWindow::Unminimize() { gtk_window_deiconify(GTK_WINDOW(window_)); }

// Presenting also shows a hidden window and raises it.
void MainWindow::SetFocus() { gtk_window_present(GTK_WINDOW(window_)); }

// Both values are written as JSON, so quotes in them are escaped and cannot end the script's
// string early. The leading test makes the call do nothing on a page without the bridge. No
// callback is given, so the outcome is not reported.
void MainWindow::DeliverEvent(const std::string& event, const json& payload) {
  std::string script = "window.__QUORVEL__ && window.__QUORVEL__.deliver(" + json(event).dump() +
                       ", " + payload.dump() + ");";
  webkit_web_view_evaluate_javascript(web_view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

// Reads the view's current address on each message, so a page loses access as soon as the view has
// moved to another origin.
bool MainWindow::CallerIsTrusted() const {
  return OriginOf(webkit_web_view_get_uri(web_view_)) == options_.trusted_origin;
}

// TRUE marks the message as taken, even if the answer follows later.
gboolean MainWindow::OnScriptMessage(WebKitUserContentManager*, JSCValue* value,
                                     WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<MainWindow*>(self)->HandleMessage(value, reply);
  return TRUE;
}

void MainWindow::HandleMessage(JSCValue* value, WebKitScriptMessageReply* reply) {
  // The reply may come later (commands can be asynchronous): keep it and its JS context alive.
  webkit_script_message_reply_ref(reply);
  auto* js_context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  // Must run exactly once per message: it drops both references taken above, so a second call
  // would use released objects and a missing one would leak them and leave the page's promise
  // pending. The answer is a JSON string, which the page's `invoke` parses.
  Reply respond = [reply, js_context](const CommandResult& result) {
    std::string text = result.ToReply().dump();
    JSCValue* answer = jsc_value_new_string(js_context, text.c_str());
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    webkit_script_message_reply_unref(reply);
    g_object_unref(js_context);
  };

  // Comes before parsing, so a refused page's message content is never looked at.
  if (!CallerIsTrusted()) {
    return respond(CommandResult::Error(ErrorKind::kNotAllowed,
                                        "not allowed: this page may not call the host"));
  }
  json message = nullptr;
  if (jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    // Bad JSON yields a discarded value instead of an exception. Like the null left for non-string
    // messages, it fails the is_object test below.
    message = json::parse(text, nullptr, /*allow_exceptions=*/false);
    g_free(text);
  }
  if (!message.is_object() || !message.contains("command") || !message["command"].is_string()) {
    return respond(CommandResult::Error(ErrorKind::kInvalidArgs, "malformed bridge message"));
  }
  // A message without "args" is passed on with null, the same value the bridge sends for
  // undefined.
  router_.Dispatch(*this, message["command"].get<std::string>(), message.value("args", json()),
                   respond);
}

void MainWindow::OnDestroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  // Cleared before the callback, so the destructor does not destroy the window a second time.
  window->window_ = nullptr;
  if (window->on_closed_) window->on_closed_();
}

}  // namespace quorvel::host
