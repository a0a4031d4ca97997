// The GTK 3 and WebKitGTK 4.1 platform layer.
#include "gtk/gtk_platform.h"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <sched.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "calc_shell/assets.h"
#include "calc_shell/config.h"
#include "calc_shell/origin.h"
#include "calc_shell/pdf_join.h"

namespace calc_shell {

struct GtkPlatform::Window {
  GtkPlatform* owner = nullptr;
  std::string label;
  bool accept_drops = true;
  bool dropping = false;  // a drop of files is waiting for its list
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  // Calls that ended after the handler of their message had returned: by
  // ticket, the answer once it is there, kept until the page collects it
  // (see invoke_received). A new page starts with none.
  std::map<std::uint64_t, std::optional<std::string>> later;
  std::uint64_t next_ticket = 1;
};

namespace {
// A web view started for a part of a long PDF export before the pages are
// ready: its web process starts while the page draws them (main thread only).
struct WarmPart {
  WebKitWebView* view = nullptr;  // owned until released
  bool loaded = false;            // its empty document has loaded: it may take the part's
  // Run once that document has loaded, when a part took the view before.
  std::function<void()> then;
  // The view, no longer this one's nor followed by it.
  WebKitWebView* release();
  ~WarmPart();
};
using WarmParts = std::vector<std::unique_ptr<WarmPart>>;
}  // namespace

struct GtkPlatform::Impl {
  GtkApplication* app = nullptr;
  WebKitWebContext* context = nullptr;
  std::map<std::string, std::unique_ptr<Window>> windows;
  // By window: the views started for its export's parts, until its print takes them.
  std::map<std::string, WarmParts> warm_parts;
  std::function<void()> ready;
  int status = 0;
  bool single_instance = false;
};

namespace {

// Served for every request of the program's scheme: the embedded file with
// its type and the page's security policy.
void serve_scheme(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (uri == nullptr || !is_own_origin(uri)) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "not the application's origin");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto served = serve(embedded_files(), path != nullptr ? path : "/");
  if (!served) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, served.error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* body = new std::string(std::move(served->body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  const std::string mime(served->mime);
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  const std::string csp(content_security_policy());
  soup_message_headers_append(headers, "Content-Security-Policy", csp.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                       gpointer data) {
  auto* w = static_cast<GtkPlatform::Window*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  const bool link = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  switch (navigation_verdict(uri != nullptr ? uri : "", type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION, link)) {
    case NavigationVerdict::Allow:
      webkit_policy_decision_use(decision);
      return TRUE;
    case NavigationVerdict::OpenExternally:
      w->owner->open_external(uri);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case NavigationVerdict::Refuse:
      webkit_policy_decision_ignore(decision);
      return TRUE;
  }
  return FALSE;
}

// Nothing is saved behind the program's back: a download a page or its
// context menu starts is cancelled (files are written through the save
// commands only).
void refuse_download(WebKitWebContext*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }

// No page opens windows of its own.
GtkWidget* refuse_new_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean decide_permission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  const char* uri = webkit_web_view_get_uri(view);
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request) && uri != nullptr && is_own_origin(uri))
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
  return TRUE;
}

void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* w = static_cast<GtkPlatform::Window*>(data);
  if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_FINISHED) return;
  // Answers meant for the page that is going would reach nobody.
  if (event == WEBKIT_LOAD_STARTED) w->later.clear();
  const char* uri = webkit_web_view_get_uri(view);
  if (PlatformSink* sink = w->owner->sink())
    sink->on_page_load(w->label, event == WEBKIT_LOAD_STARTED ? LoadPhase::Started : LoadPhase::Finished,
                       uri != nullptr ? uri : "");
}

// The page's two script-message channels: its calls, and the collection of
// an answer that came after its call's handler had returned.
constexpr const char* kInvokeChannel = "molvane";
constexpr const char* kAnswerChannel = "molvaneAnswer";

// A reply is always a string of the script context the message it answers
// arrived in, returned while that message's handler runs.
void return_text(WebKitScriptMessageReply* reply, JSCValue* message, const std::string& text) {
  JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), text.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

// Every call is answered inside the handler of its own message. WebKit
// deserializes each message into a script context it shares among all views
// and lets that context go after ten idle seconds, making a new one for the
// next message; it expects a reply's value to belong to the context in use
// when the reply is returned. An answer that arrives later (a task command:
// a file dialog can stay open for minutes) would otherwise be made in a
// context only our reference keeps alive, and WebKit's reply object would be
// held across threads and loops with its release left to our bookkeeping.
// So such a call is answered at once with a ticket {"later": n}; its answer
// waits in the window's record until the page is asked to collect it, and
// the collecting message is answered inside its own handler. Neither WebKit
// object outlives the handler that received it.
gboolean invoke_received(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                         gpointer data) {
  auto* w = static_cast<GtkPlatform::Window*>(data);
  PlatformSink* sink = w->owner->sink();
  if (sink == nullptr || !jsc_value_is_string(value)) {
    return_text(reply, value, "{\"err\":\"malformed call\"}");
    return TRUE;
  }
  struct Pending {
    bool handler_returned = false;
    std::optional<std::string> answer;
    std::uint64_t ticket = 0;
  };
  auto pending = std::make_shared<Pending>();
  char* message = jsc_value_to_string(value);
  const char* uri = webkit_web_view_get_uri(w->view);
  GtkPlatform* owner = w->owner;
  sink->on_invoke(w->label, uri != nullptr ? uri : "", message,
                  [owner, pending, label = w->label](std::string answer) {
                    // The sink answers on the main thread; an answer from
                    // anywhere else is carried there before it is looked at.
                    if (!g_main_context_is_owner(g_main_context_default())) {
                      owner->post([owner, pending, label, answer = std::move(answer)]() mutable {
                        if (pending->handler_returned) owner->answer_later(label, pending->ticket, std::move(answer));
                      });
                      return;
                    }
                    if (!pending->handler_returned)
                      pending->answer = std::move(answer);
                    else
                      owner->answer_later(label, pending->ticket, std::move(answer));
                  });
  g_free(message);
  pending->handler_returned = true;
  if (pending->answer) {
    return_text(reply, value, *pending->answer);
    pending->answer.reset();
    return TRUE;
  }
  pending->ticket = w->next_ticket++;
  w->later.emplace(pending->ticket, std::nullopt);
  return_text(reply, value, "{\"later\":" + std::to_string(pending->ticket) + "}");
  return TRUE;
}

// The page collects a later answer by its ticket (a number): the answer's
// text is the reply, once.
gboolean answer_collected(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                          gpointer data) {
  auto* w = static_cast<GtkPlatform::Window*>(data);
  const double ticket = jsc_value_is_number(value) ? jsc_value_to_double(value) : 0.0;
  auto it = ticket >= 1.0 && ticket < 9.0e15 ? w->later.find(static_cast<std::uint64_t>(ticket)) : w->later.end();
  if (it == w->later.end() || !it->second) {
    return_text(reply, value, "{\"err\":\"no answer is waiting under this ticket\"}");
    return TRUE;
  }
  const std::string answer = std::move(*it->second);
  w->later.erase(it);
  return_text(reply, value, answer);
  return TRUE;
}

gboolean window_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* w = static_cast<GtkPlatform::Window*>(data);
  WindowEvent e{WindowEvent::Kind::CloseRequested, {}, false};
  if (PlatformSink* sink = w->owner->sink()) sink->on_window_event(w->label, e);
  return e.prevent_close ? TRUE : FALSE;
}

// Files dropped onto a window go to the routing of opened files, not to the
// page: the page could only read their bytes, and the program opens files by
// path. Only a drop that carries a list of URIs is taken; every other drag
// (text inside the page) stays the web view's.
GdkAtom uri_list_atom() { return gdk_atom_intern_static_string("text/uri-list"); }

bool offers_uri_list(GdkDragContext* context) {
  for (GList* t = gdk_drag_context_list_targets(context); t != nullptr; t = t->next)
    if (GDK_POINTER_TO_ATOM(t->data) == uri_list_atom()) return true;
  return false;
}

gboolean drop_files(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer data) {
  auto* w = static_cast<GtkPlatform::Window*>(data);
  if (!w->accept_drops || !offers_uri_list(context)) return FALSE;
  w->dropping = true;
  gtk_drag_get_data(view, context, uri_list_atom(), time);
  return TRUE;
}

void dropped_data(GtkWidget* view, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
                  guint time, gpointer data) {
  auto* w = static_cast<GtkPlatform::Window*>(data);
  if (!w->dropping) return;
  w->dropping = false;
  g_signal_stop_emission_by_name(view, "drag-data-received");
  std::vector<std::string> paths;
  if (gchar** uris = gtk_selection_data_get_uris(selection)) {
    for (gchar** u = uris; *u != nullptr; ++u) {
      if (gchar* file = g_filename_from_uri(*u, nullptr, nullptr)) {
        paths.emplace_back(file);
        g_free(file);
      }
    }
    g_strfreev(uris);
  }
  gtk_drag_finish(context, paths.empty() ? FALSE : TRUE, FALSE, time);
  if (paths.empty()) return;
  WindowEvent e{WindowEvent::Kind::FilesDropped, std::move(paths), false};
  if (PlatformSink* sink = w->owner->sink()) sink->on_window_event(w->label, e);
}

gboolean window_focus(GtkWidget*, GdkEventFocus* event, gpointer data) {
  auto* w = static_cast<GtkPlatform::Window*>(data);
  WindowEvent e{event->in ? WindowEvent::Kind::Focused : WindowEvent::Kind::Unfocused, {}, false};
  if (PlatformSink* sink = w->owner->sink()) sink->on_window_event(w->label, e);
  return FALSE;
}

GdkPixbuf* icon_pixbuf() {
  const std::vector<std::uint8_t>& icon = window_icon();
  GBytes* bytes = g_bytes_new_static(icon.data(), icon.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, kIconSize, kIconSize, kIconSize * 4);
  g_bytes_unref(bytes);
  return pixbuf;
}

}  // namespace

GtkPlatform::GtkPlatform() : impl_(std::make_unique<Impl>()) {}

namespace {
void remove_unfinished_parts();
}  // namespace

GtkPlatform::~GtkPlatform() {
  // The files of PDF exports still printing in parts when the loop ended.
  remove_unfinished_parts();
  impl_->warm_parts.clear();
  // Windows still open when the loop ended go without telling anyone.
  sink_ = nullptr;
  for (const std::string& label : window_labels()) destroy_window(label);
  if (impl_->context != nullptr) g_object_unref(impl_->context);
  if (impl_->app != nullptr) g_object_unref(impl_->app);
}

namespace {

// The first instance hears later launches here; its own start arrives too
// and is ignored.
int on_command_line(GApplication*, GApplicationCommandLine* line, gpointer data) {
  auto* self = static_cast<GtkPlatform*>(data);
  if (!g_application_command_line_get_is_remote(line)) return 0;
  int argc = 0;
  char** argv = g_application_command_line_get_arguments(line, &argc);
  std::vector<std::string> args(argv, argv + argc);
  g_strfreev(argv);
  const char* cwd = g_application_command_line_get_cwd(line);
  if (PlatformSink* sink = self->sink()) sink->on_forwarded_launch(std::move(args), cwd != nullptr ? cwd : "");
  return 0;
}

}  // namespace

std::expected<bool, std::string> GtkPlatform::claim_single_instance(const std::string& identifier,
                                                                    const std::vector<std::string>& args,
                                                                    const std::string&) {
  impl_->single_instance = true;
  impl_->app = gtk_application_new(identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  g_signal_connect(impl_->app, "command-line", G_CALLBACK(on_command_line), this);
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(impl_->app), nullptr, &error)) {
    // Without a usable session bus this process runs on its own.
    g_clear_error(&error);
    g_object_unref(impl_->app);
    impl_->app = nullptr;
    impl_->single_instance = false;
    return true;
  }
  if (!g_application_get_is_remote(G_APPLICATION(impl_->app))) return true;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int status = g_application_run(G_APPLICATION(impl_->app), static_cast<int>(args.size()), argv.data());
  if (status != 0) return std::unexpected("the running instance did not take the files (status " + std::to_string(status) + ")");
  return false;
}

// Ctrl+Q quits from every window: an application accelerator is matched
// before the web view sees the key.
void GtkPlatform::install_quit_action() {
  GSimpleAction* action = g_simple_action_new("molvane-quit", nullptr);
  g_signal_connect(action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
                     if (PlatformSink* sink = static_cast<GtkPlatform*>(data)->sink()) sink->on_menu_event("molvane-quit");
                   }),
                   this);
  g_action_map_add_action(G_ACTION_MAP(impl_->app), G_ACTION(action));
  g_object_unref(action);
  const char* accels[] = {"<Primary>q", nullptr};
  gtk_application_set_accels_for_action(impl_->app, "app.molvane-quit", accels);
}

int GtkPlatform::run(std::function<void()> ready) {
  if (impl_->app == nullptr)
    impl_->app = gtk_application_new(nullptr, static_cast<GApplicationFlags>(G_APPLICATION_NON_UNIQUE |
                                                                             G_APPLICATION_HANDLES_COMMAND_LINE));
  impl_->ready = std::move(ready);
  // Held until the ready sequence has made its windows, so the loop does not
  // end for want of one. The job runs inside the loop, after the
  // application's start-up (done at registration when the single instance
  // was claimed) has initialised GTK.
  GApplication* app = G_APPLICATION(impl_->app);
  g_application_hold(app);
  post([this, app] {
    install_quit_action();
    if (impl_->ready) std::exchange(impl_->ready, nullptr)();
    g_application_release(app);
  });
  if (!impl_->single_instance)
    g_signal_connect(impl_->app, "command-line", G_CALLBACK(on_command_line), this);
  char name[] = "molvane-calc";
  char* argv[] = {name, nullptr};
  const int status = g_application_run(G_APPLICATION(impl_->app), 1, argv);
  return impl_->status != 0 ? impl_->status : status;
}

void GtkPlatform::exit(int status) {
  impl_->status = status;
  if (impl_->app != nullptr) g_application_quit(G_APPLICATION(impl_->app));
}

void GtkPlatform::post(std::function<void()> job) {
  // Always an idle source of the default context, never a direct call: a
  // job posted on the main thread runs later, inside the loop, like one
  // posted from any other thread.
  auto* heap = new std::function<void()>(std::move(job));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

std::expected<void, std::string> GtkPlatform::create_window(const WindowSpec& spec) {
  const std::string& label = spec.config.label;
  if (impl_->app == nullptr) return std::unexpected("the application is not running");
  if (impl_->windows.count(label) != 0) return std::unexpected("a window labelled " + label + " already exists");
  if (impl_->context == nullptr) {
    impl_->context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(impl_->context, std::string(kScheme).c_str(), serve_scheme, nullptr,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(impl_->context);
    const std::string scheme(kScheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    g_signal_connect(impl_->context, "download-started", G_CALLBACK(refuse_download), nullptr);
  }
  auto w = std::make_unique<Window>();
  w->owner = this;
  w->label = label;
  w->content = webkit_user_content_manager_new();
  for (const std::string& s : spec.page_scripts) {
    WebKitUserScript* script = webkit_user_script_new(s.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(w->content, script);
    webkit_user_script_unref(script);
  }
  webkit_user_content_manager_register_script_message_handler_with_reply(w->content, kInvokeChannel, nullptr);
  g_signal_connect(w->content, (std::string("script-message-with-reply-received::") + kInvokeChannel).c_str(),
                   G_CALLBACK(invoke_received), w.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(w->content, kAnswerChannel, nullptr);
  g_signal_connect(w->content, (std::string("script-message-with-reply-received::") + kAnswerChannel).c_str(),
                   G_CALLBACK(answer_collected), w.get());

  // A later window's page runs in the web process of a window already open:
  // it opens in about half the time (the process, its compiled page code and
  // caches are warm) and takes far less memory. The price: a crash of that
  // process ends the pages of every window at once, and a long script of one
  // page delays the others. Each view keeps its own content manager, whose
  // scripts name its window.
  WebKitWebView* related = impl_->windows.empty() ? nullptr : impl_->windows.begin()->second->view;
  w->view = related != nullptr
                ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager",
                                               w->content, nullptr))
                : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", impl_->context,
                                               "user-content-manager", w->content, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(w->view);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  g_signal_connect(w->view, "decide-policy", G_CALLBACK(decide_policy), w.get());
  g_signal_connect(w->view, "create", G_CALLBACK(refuse_new_view), w.get());
  g_signal_connect(w->view, "permission-request", G_CALLBACK(decide_permission), w.get());
  g_signal_connect(w->view, "load-changed", G_CALLBACK(load_changed), w.get());
  w->accept_drops = spec.config.accept_file_drops;
  g_signal_connect(w->view, "drag-drop", G_CALLBACK(drop_files), w.get());
  g_signal_connect(w->view, "drag-data-received", G_CALLBACK(dropped_data), w.get());

  w->window = gtk_application_window_new(impl_->app);
  GtkWindow* gw = GTK_WINDOW(w->window);
  gtk_window_set_title(gw, spec.config.title.c_str());
  gtk_window_set_default_size(gw, spec.config.width, spec.config.height);
  GdkGeometry hints{};
  hints.min_width = spec.config.min_width;
  hints.min_height = spec.config.min_height;
  gtk_window_set_geometry_hints(gw, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(gw, spec.config.resizable ? TRUE : FALSE);
  if (GdkPixbuf* icon = icon_pixbuf()) {
    gtk_window_set_icon(gw, icon);
    g_object_unref(icon);
  }
  if (spec.x && spec.y) gtk_window_move(gw, *spec.x, *spec.y);
  gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));
  g_signal_connect(w->window, "delete-event", G_CALLBACK(window_delete), w.get());
  g_signal_connect(w->window, "focus-in-event", G_CALLBACK(window_focus), w.get());
  g_signal_connect(w->window, "focus-out-event", G_CALLBACK(window_focus), w.get());
  auto destroyed = +[](GtkWidget*, gpointer data) {
    auto* win = static_cast<Window*>(data);
    GtkPlatform* owner = win->owner;
    const std::string label = win->label;
    // The web view goes after this handler; nothing it still emits may
    // reach the record freed here.
    g_signal_handlers_disconnect_by_data(win->view, win);
    g_signal_handlers_disconnect_by_data(win->content, win);
    // A registered channel keeps a plain pointer to its content manager in
    // WebKit's controller, which the page's process may still post to after
    // this manager is gone: the channels go first.
    webkit_user_content_manager_unregister_script_message_handler(win->content, kInvokeChannel);
    webkit_user_content_manager_unregister_script_message_handler(win->content, kAnswerChannel);
    g_object_unref(win->content);
    owner->impl_->windows.erase(label);
    WindowEvent e{WindowEvent::Kind::Destroyed, {}, false};
    if (PlatformSink* sink = owner->sink()) sink->on_window_event(label, e);
  };
  g_signal_connect(w->window, "destroy", G_CALLBACK(destroyed), w.get());

  Window* raw = w.get();
  impl_->windows.emplace(label, std::move(w));
  webkit_web_view_load_uri(raw->view, spec.url.c_str());
  gtk_widget_show_all(raw->window);
  gtk_window_present(gw);
  return {};
}

std::vector<std::string> GtkPlatform::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, w] : impl_->windows) labels.push_back(label);
  return labels;
}

std::optional<std::string> GtkPlatform::window_title(const std::string& label) const {
  auto it = impl_->windows.find(label);
  if (it == impl_->windows.end()) return std::nullopt;
  const char* title = gtk_window_get_title(GTK_WINDOW(it->second->window));
  return std::string(title != nullptr ? title : "");
}

bool GtkPlatform::set_title(const std::string& label, const std::string& title) {
  auto it = impl_->windows.find(label);
  if (it == impl_->windows.end()) return false;
  gtk_window_set_title(GTK_WINDOW(it->second->window), title.c_str());
  return true;
}

bool GtkPlatform::close_window(const std::string& label) {
  auto it = impl_->windows.find(label);
  if (it == impl_->windows.end()) return false;
  gtk_window_close(GTK_WINDOW(it->second->window));
  return true;
}

bool GtkPlatform::destroy_window(const std::string& label) {
  auto it = impl_->windows.find(label);
  if (it == impl_->windows.end()) return false;
  gtk_widget_destroy(it->second->window);
  return true;
}

bool GtkPlatform::focus_window(const std::string& label) {
  auto it = impl_->windows.find(label);
  if (it == impl_->windows.end()) return false;
  GtkWindow* gw = GTK_WINDOW(it->second->window);
  gtk_window_deiconify(gw);
  gtk_widget_show(it->second->window);
  gtk_window_present(gw);
  return true;
}

std::optional<WindowGeometry> GtkPlatform::window_geometry(const std::string& label) const {
  auto it = impl_->windows.find(label);
  if (it == impl_->windows.end()) return std::nullopt;
  // GTK 3 reports positions and sizes in logical (application) pixels.
  GtkWindow* gw = GTK_WINDOW(it->second->window);
  WindowGeometry g;
  gtk_window_get_position(gw, &g.x, &g.y);
  gtk_window_get_size(gw, &g.width, &g.height);
  if (GdkWindow* gdk = gtk_widget_get_window(it->second->window)) {
    if (GdkMonitor* monitor = gdk_display_get_monitor_at_window(gtk_widget_get_display(it->second->window), gdk)) {
      GdkRectangle r;
      gdk_monitor_get_geometry(monitor, &r);
      g.monitor = Rect{r.x, r.y, r.width, r.height};
    }
  }
  return g;
}

bool GtkPlatform::eval_script(const std::string& label, const std::string& script) {
  auto it = impl_->windows.find(label);
  if (it == impl_->windows.end()) return false;
  webkit_web_view_evaluate_javascript(it->second->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
  return true;
}

void GtkPlatform::evaluate(const std::string& label, const std::string& body,
                           std::function<void(bool, std::string)> done) {
  auto it = impl_->windows.find(label);
  if (it == impl_->windows.end()) {
    done(false, "no window " + label);
    return;
  }
  auto* heap = new std::function<void(bool, std::string)>(std::move(done));
  webkit_web_view_call_async_javascript_function(
      it->second->view, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(bool, std::string)>> cb(
            static_cast<std::function<void(bool, std::string)>*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value == nullptr) {
          std::string message = error != nullptr ? error->message : "script failed";
          g_clear_error(&error);
          (*cb)(false, std::move(message));
          return;
        }
        char* json = jsc_value_to_json(value, 0);
        std::string text = json != nullptr ? json : "undefined";
        g_free(json);
        g_object_unref(value);
        (*cb)(true, std::move(text));
      },
      heap);
}

void GtkPlatform::answer_later(const std::string& label, std::uint64_t ticket, std::string answer) {
  auto it = impl_->windows.find(label);
  if (it == impl_->windows.end()) return;
  Window& w = *it->second;
  auto waiting = w.later.find(ticket);
  // The window's page has changed since the call: nobody waits for it.
  if (waiting == w.later.end() || waiting->second) return;
  waiting->second = std::move(answer);
  const std::string script = "window.__MOLVANE_IPC__ && window.__MOLVANE_IPC__.collect(" + std::to_string(ticket) + ");";
  webkit_web_view_evaluate_javascript(w.view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void GtkPlatform::open_external(const std::string& uri) {
  if (!is_external_link(uri)) return;
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) g_clear_error(&error);
}


namespace {

void run_file_dialog(GtkWindow* parent, GtkFileChooserAction action, const FileDialogSpec& spec,
                     std::function<void(std::optional<std::string>)> done) {
  // Without a title of the page's the platform's own default shows.
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      spec.title.empty() ? nullptr : spec.title.c_str(), parent, action, action == GTK_FILE_CHOOSER_ACTION_SAVE ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (spec.start_directory) gtk_file_chooser_set_current_folder(chooser, spec.start_directory->c_str());
  if (spec.suggested_name && action == GTK_FILE_CHOOSER_ACTION_SAVE)
    gtk_file_chooser_set_current_name(chooser, spec.suggested_name->c_str());
  for (const auto& [name, extensions] : spec.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, name.c_str());
    for (const std::string& e : extensions) gtk_file_filter_add_pattern(filter, any_case_pattern(e).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
  auto* heap = new std::function<void(std::optional<std::string>)>(std::move(done));
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
                     std::unique_ptr<std::function<void(std::optional<std::string>)>> cb(
                         static_cast<std::function<void(std::optional<std::string>)>*>(data));
                     std::optional<std::string> chosen;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       // A location without a local path (a portal's remote
                       // file) comes back as its URI, which the file
                       // commands refuse.
                       if (char* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
                         chosen = path;
                         g_free(path);
                       } else if (char* uri = gtk_file_chooser_get_uri(GTK_FILE_CHOOSER(d))) {
                         chosen = uri;
                         g_free(uri);
                       }
                     }
                     g_object_unref(d);
                     (*cb)(std::move(chosen));
                   }),
                   heap);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

void GtkPlatform::open_file_dialog(const std::string& parent, const FileDialogSpec& spec,
                                   std::function<void(std::optional<std::string>)> done) {
  auto it = impl_->windows.find(parent);
  run_file_dialog(it == impl_->windows.end() ? nullptr : GTK_WINDOW(it->second->window),
                  GTK_FILE_CHOOSER_ACTION_OPEN, spec, std::move(done));
}

void GtkPlatform::save_file_dialog(const std::string& parent, const FileDialogSpec& spec,
                                   std::function<void(std::optional<std::string>)> done) {
  auto it = impl_->windows.find(parent);
  run_file_dialog(it == impl_->windows.end() ? nullptr : GTK_WINDOW(it->second->window),
                  GTK_FILE_CHOOSER_ACTION_SAVE, spec, std::move(done));
}

bool GtkPlatform::print_dialog(const std::string& label) {
  auto it = impl_->windows.find(label);
  if (it == impl_->windows.end()) return false;
  WebKitPrintOperation* op = webkit_print_operation_new(it->second->view);
  // The dialog runs its own loop; other windows keep being served meanwhile.
  webkit_print_operation_run_dialog(op, nullptr);
  g_object_unref(op);
  return true;
}

namespace {

using PrintDone = std::function<void(std::optional<std::string>)>;

// Prints `view` into the PDF file `path` on `job`'s paper without margins;
// `done` gets nothing, or the failure's text.
void print_view(WebKitWebView* view, const PdfJob& job, const std::string& path, PrintDone done) {
  GError* error = nullptr;
  char* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (uri == nullptr) {
    std::string message = error != nullptr ? error->message : "not an absolute path";
    g_clear_error(&error);
    done(std::move(message));
    return;
  }
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, "Print to File");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  const GtkPageOrientation orientation = job.landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT;
  GtkPageSetup* setup = gtk_page_setup_new();
  GtkPaperSize* paper = gtk_paper_size_new_custom("molvane", "Molvane", job.width_mm, job.height_mm, GTK_UNIT_MM);
  gtk_print_settings_set_paper_size(settings, paper);
  gtk_print_settings_set_orientation(settings, orientation);
  gtk_page_setup_set_paper_size(setup, paper);
  gtk_paper_size_free(paper);
  gtk_page_setup_set_orientation(setup, orientation);
  gtk_page_setup_set_top_margin(setup, 0, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(setup, 0, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(setup, 0, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(setup, 0, GTK_UNIT_MM);
  WebKitPrintOperation* op = webkit_print_operation_new(view);
  webkit_print_operation_set_print_settings(op, settings);
  webkit_print_operation_set_page_setup(op, setup);
  g_object_unref(settings);
  g_object_unref(setup);
  // One answer: "failed" comes before "finished" when printing fails.
  struct Pending {
    PrintDone done;
    std::optional<std::string> failure;
  };
  auto* pending = new Pending{std::move(done), std::nullopt};
  g_signal_connect(op, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* e, gpointer data) {
                     static_cast<Pending*>(data)->failure = e != nullptr ? e->message : "printing failed";
                   }),
                   pending);
  g_signal_connect(op, "finished", G_CALLBACK(+[](WebKitPrintOperation* o, gpointer data) {
                     std::unique_ptr<Pending> p(static_cast<Pending*>(data));
                     g_object_unref(o);
                     p->done(std::move(p->failure));
                   }),
                   pending);
  webkit_print_operation_print(op);
}

// A long export's pages print in several web processes at once: WebKit
// prints a page's text lines on one thread, at a cost per line, so a sheet
// of thousands of rows spends most of its export there. The pages the page
// has mounted in its print root are handed as markup, in a few parts, to
// views of their own (in no window: nothing shows them, and no
// accessibility client walks their text), each printing its part into a
// file of its own, and the files are joined. Each part is at least
// kMinPartPages pages, since a view's process costs about as much to start
// as a few pages to print. The page leaves pages enough for two parts out
// of its own layout, since its own view prints them only when the parts
// fail.
constexpr int kMinPartPages = 8;
constexpr unsigned kMaxParts = 4;

// The parts' markup, as a list of texts, or null when the window has no
// print root or too few pages for two parts. Each part is a document of its
// own: the root's style sheets, its share of the pages, the page's language
// and title (the PDF's title), and a policy that lets it load nothing but
// its inline pictures. The markup is the browser's own serialization of the
// root's nodes, so workbook text stays text; the parts run no script.
std::string parts_script(unsigned parts) {
  return R"((() => {
  const root = document.getElementById('molvane-print-root');
  if (!root) return null;
  const kids = Array.from(root.children);
  const pages = kids.filter((e) => e.localName !== 'style');
  const n = Math.min()" + std::to_string(parts) + R"(, Math.floor(pages.length / )" + std::to_string(kMinPartPages) + R"());
  if (n < 2) return null;
  const html = document.createElement('html');
  if (document.documentElement.lang) html.lang = document.documentElement.lang;
  const part = document.createElement('div');
  part.id = root.id;
  const title = document.createElement('title');
  title.textContent = document.title;
  const open = '<!DOCTYPE html>' + html.outerHTML.replace('</html>', '') +
    '<head><meta charset="utf-8"><meta http-equiv="Content-Security-Policy" content="default-src \'none\'; img-src data:; style-src \'unsafe-inline\'">' +
    title.outerHTML + '</head><body>' +
    part.outerHTML.replace(/<\/div>$/, '') +
    kids.filter((e) => e.localName === 'style').map((e) => e.outerHTML).join('');
  const out = [];
  for (let i = 0; i < n; i++) {
    const from = Math.floor((i * pages.length) / n), to = Math.floor(((i + 1) * pages.length) / n);
    out.push(open + pages.slice(from, to).map((p) => p.outerHTML).join('') + '</div></body></html>');
  }
  return out;
})())";
}

// The processors this program may run on (a narrower affinity than the
// machine's counts, as under taskset or a container's quota of cores).
unsigned usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return std::thread::hardware_concurrency();
}

// The most parts an export prints in: one a usable core, at most kMaxParts.
unsigned max_parts() {
  return std::min(kMaxParts, usable_cores());
}

// A part's view, with nothing of it left.
void destroy_view(WebKitWebView* view) {
  gtk_widget_destroy(GTK_WIDGET(view));
  g_object_unref(view);
}

// The folders of the exports printing in parts (main thread only).
std::set<std::string>& unfinished_folders() {
  static std::set<std::string> folders;
  return folders;
}

void remove_unfinished_parts() {
  for (const std::string& folder : unfinished_folders()) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  unfinished_folders().clear();
}

// One export printed in parts; ends itself once every part has answered.
struct PartsPrint {
  struct Part {
    WebKitWebView* view = nullptr;
    // While the view's empty document still loads, the view is this one's
    // and the markup waits.
    std::unique_ptr<WarmPart> warming;
    std::string markup;  // until it is handed to the view
    std::string file;
    bool started = false;
  };
  WebKitWebView* source = nullptr;  // the window's view, held for the fall-back print
  PdfJob job;
  PrintDone done;
  std::string folder;
  std::vector<Part> parts;
  std::size_t left = 0;
  std::optional<std::string> failure;

  ~PartsPrint() {
    for (Part& part : parts)
      if (part.warming)
        part.warming.reset();
      else if (part.view != nullptr)
        destroy_view(part.view);
    if (!folder.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
      unfinished_folders().erase(folder);
    }
    g_object_unref(source);
  }
};

// The end of one part. Once all have ended the files are joined into the
// job's file; when a part or the join failed the window's own view prints
// the whole job instead, so that a failure reads as the print's own.
void part_ended(PartsPrint* print, std::optional<std::string> failure) {
  if (failure && !print->failure) print->failure = std::move(failure);
  if (--print->left != 0) return;
  // Ended from an idle, never inside a signal of a view being destroyed.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        std::unique_ptr<PartsPrint> print(static_cast<PartsPrint*>(data));
        std::optional<std::string> failure = std::move(print->failure);
        if (!failure) {
          std::vector<Path> files;
          for (const auto& part : print->parts) files.emplace_back(part.file);
          if (auto joined = pdf::join_pdfs(files, print->job.path); !joined) failure = joined.error();
        }
        if (!failure) {
          print->done(std::nullopt);
          return G_SOURCE_REMOVE;
        }
        g_object_ref(print->source);
        WebKitWebView* source = print->source;
        PdfJob job = print->job;
        PrintDone done = std::move(print->done);
        print.reset();
        print_view(source, job, job.path, std::move(done));
        g_object_unref(source);
        return G_SOURCE_REMOVE;
      },
      print, nullptr);
}

void part_loaded(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* print = static_cast<PartsPrint*>(data);
  for (auto& part : print->parts) {
    if (part.view != view || part.started) continue;
    part.started = true;
    print_view(view, print->job, part.file, [print](std::optional<std::string> failure) {
      part_ended(print, std::move(failure));
    });
  }
}

// A part that never got to its print: its load failed, or its web process
// ended before. (Once printing, the print answers for it.)
void part_not_printed(PartsPrint* print, WebKitWebView* view, std::string failure) {
  for (auto& part : print->parts) {
    if (part.view != view || part.started) continue;
    part.started = true;
    part_ended(print, std::move(failure));
  }
}

gboolean part_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
  part_not_printed(static_cast<PartsPrint*>(data), view,
                   error != nullptr ? error->message : "the pages could not be loaded");
  return TRUE;
}

void part_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
  part_not_printed(static_cast<PartsPrint*>(data), view, "the pages' web process ended");
}

gboolean refuse_part_navigation(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer) {
  // A part loads its markup and nothing after it, and opens no window.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    if (uri != nullptr && std::string_view(uri) == "about:blank") return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Not related to the window's view: each part gets a web process of its own.
WebKitWebView* part_view(WebKitWebContext* context) {
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_javascript(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  g_signal_connect(view, "decide-policy", G_CALLBACK(refuse_part_navigation), nullptr);
  g_object_ref_sink(view);
  return view;
}

void warm_loaded(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* warm = static_cast<WarmPart*>(data);
  warm->loaded = true;
  // What runs may end this warm view's keeping: nothing of it is read after.
  if (std::function<void()> then = std::move(warm->then)) then();
}

// Hands part `i` its markup, once its view has no other load of its own.
void load_part(PartsPrint* print, std::size_t i) {
  PartsPrint::Part& part = print->parts[i];
  if (part.warming) {
    part.view = part.warming->release();
    part.warming.reset();
  }
  // A part that failed before (its web process ended) has ended already.
  if (part.started) return;
  g_signal_connect(part.view, "load-changed", G_CALLBACK(part_loaded), print);
  g_signal_connect(part.view, "load-failed", G_CALLBACK(part_load_failed), print);
  webkit_web_view_load_html(part.view, part.markup.c_str(), "about:blank");
  std::string().swap(part.markup);
}

// Starts the parts of `markup` in views of their own; false when none could
// start (nothing is left behind then).
bool start_parts(WebKitWebView* source, WebKitWebContext* context, const PdfJob& job,
                 std::vector<std::string> markup, WarmParts warm, PrintDone& done) {
  std::string folder;
  {
    GError* error = nullptr;
    char* made = g_dir_make_tmp("molvane-print-XXXXXX", &error);
    if (made == nullptr) {
      g_clear_error(&error);
      return false;
    }
    folder = made;
    g_free(made);
  }
  auto* print = new PartsPrint;
  print->source = WEBKIT_WEB_VIEW(g_object_ref(source));
  print->job = job;
  print->folder = folder;
  unfinished_folders().insert(folder);
  print->parts.resize(markup.size());
  print->left = markup.size();
  const int width = std::max(1, gtk_widget_get_allocated_width(GTK_WIDGET(source)));
  const int height = std::max(1, gtk_widget_get_allocated_height(GTK_WIDGET(source)));
  for (std::size_t i = 0; i < markup.size(); ++i) {
    auto& part = print->parts[i];
    part.markup = std::move(markup[i]);
    part.file = folder + "/part" + std::to_string(i) + ".pdf";
    // A warm view, else a new one. A warm one whose empty document still
    // loads takes its markup once that load has ended: handed over now, that
    // load's end could read as the part's.
    if (!warm.empty()) {
      part.warming = std::move(warm.back());
      warm.pop_back();
      part.view = part.warming->view;
      if (part.warming->loaded) part.view = std::exchange(part.warming, nullptr)->release();
    } else {
      part.view = part_view(context);
    }
    g_signal_connect(part.view, "web-process-terminated", G_CALLBACK(part_process_ended), print);
    // The window's size, as if the part were shown there: the pages are laid
    // out in the same viewport.
    GtkAllocation size{0, 0, width, height};
    gtk_widget_size_allocate(GTK_WIDGET(part.view), &size);
  }
  print->done = std::move(done);
  for (std::size_t i = 0; i < print->parts.size(); ++i) {
    if (WarmPart* waiting = print->parts[i].warming.get())
      waiting->then = [print, i] { load_part(print, i); };
    else
      load_part(print, i);
  }
  return true;
}

WebKitWebView* WarmPart::release() {
  if (view != nullptr) g_signal_handlers_disconnect_by_data(view, this);
  return std::exchange(view, nullptr);
}

WarmPart::~WarmPart() {
  if (WebKitWebView* owned = release()) destroy_view(owned);
}

// The parts an export of `pages` pages prints in: 0 when it prints in one view.
unsigned parts_for(std::uint32_t pages) {
  const unsigned parts = std::min(max_parts(), pages / static_cast<unsigned>(kMinPartPages));
  return parts < 2 ? 0 : parts;
}

}  // namespace

void GtkPlatform::prepare_pdf_print(const std::string& label, std::uint32_t pages) {
  if (impl_->context == nullptr || impl_->windows.find(label) == impl_->windows.end()) return;
  WarmParts& warm = impl_->warm_parts[label];
  // Starting a web process costs about as much as printing a part's pages:
  // started now, it runs beside the page drawing them.
  while (warm.size() < parts_for(pages)) {
    auto part = std::make_unique<WarmPart>();
    part->view = part_view(impl_->context);
    g_signal_connect(part->view, "load-changed", G_CALLBACK(warm_loaded), part.get());
    webkit_web_view_load_html(part->view, "<!DOCTYPE html><title></title>", "about:blank");
    warm.push_back(std::move(part));
  }
}

void GtkPlatform::end_pdf_print(const std::string& label) {
  impl_->warm_parts.erase(label);
}

void GtkPlatform::print_to_pdf(const std::string& label, const PdfJob& job, PrintDone done) {
  auto it = impl_->windows.find(label);
  if (it == impl_->windows.end()) {
    done("no window " + label);
    return;
  }
  WebKitWebView* view = it->second->view;
  WarmParts warm;
  if (auto started = impl_->warm_parts.find(label); started != impl_->warm_parts.end()) {
    warm = std::move(started->second);
    impl_->warm_parts.erase(started);
  }
  const unsigned parts = max_parts();
  if (parts < 2 || impl_->context == nullptr) {
    print_view(view, job, job.path, std::move(done));
    return;
  }
  const std::string script = parts_script(parts);
  struct Asked {
    WebKitWebView* view;
    WebKitWebContext* context;
    PdfJob job;
    PrintDone done;
    WarmParts warm;
  };
  auto* asked = new Asked{WEBKIT_WEB_VIEW(g_object_ref(view)),
                          WEBKIT_WEB_CONTEXT(g_object_ref(impl_->context)), job, std::move(done),
                          std::move(warm)};
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      +[](GObject* object, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Asked> a(static_cast<Asked*>(data));
        std::vector<std::string> markup;
        if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, nullptr)) {
          if (jsc_value_is_array(value)) {
            for (guint i = 0;; ++i) {
              JSCValue* item = jsc_value_object_get_property_at_index(value, i);
              const bool text = jsc_value_is_string(item);
              if (text) {
                char* s = jsc_value_to_string(item);
                markup.emplace_back(s);
                g_free(s);
              }
              g_object_unref(item);
              if (!text) break;
            }
          }
          g_object_unref(value);
        }
        // Without parts (a short job, or the script failed) the view prints it all.
        if (markup.size() < 2 || !start_parts(a->view, a->context, a->job, std::move(markup),
                                              std::move(a->warm), a->done))
          print_view(a->view, a->job, a->job.path, std::move(a->done));
        g_object_unref(a->view);
        g_object_unref(a->context);
      },
      asked);
}

}  // namespace calc_shell
