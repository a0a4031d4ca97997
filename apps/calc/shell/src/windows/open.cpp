// Routing a path the user picked in a window, and making document windows
// for paths that no open window takes.
#include <variant>

#include "calc_shell/app.h"
#include "calc_shell/windows/desktop.h"
#include "calc_shell/windows/docs.h"

namespace calc_shell::windows::desktop {

namespace {

std::vector<std::string> window_labels(App& app) {
  auto labels = app.on_main<std::vector<std::string>>([&app] { return app.platform().window_labels(); });
  return labels ? std::move(*labels) : std::vector<std::string>();
}

// One document window with `paths` queued: the next free label, a copy of
// the configured main window; it becomes the most recently focused, so
// further windows follow it. Its page asks for the queue when it starts.
void create(App& app, Docs& docs, const std::vector<Path>& paths) {
  const std::vector<std::string> open = window_labels(app);
  const std::string label = docs.next_label([&open](const std::string& l) {
    return std::find(open.begin(), open.end(), l) != open.end();
  });
  (void)docs.doc(label)->queue.push(paths);
  WindowConfig window = app.config().windows.empty() ? main_window_config() : app.config().windows.front();
  window.label = label;
  auto made = app.on_main<bool>([&app, window] { return app.create_window(window).has_value(); });
  if (made && *made) docs.focus(label);
}

}  // namespace

std::shared_ptr<Docs> registry(App& app) {
  auto docs = app.get<Docs>();
  if (!docs) return docs;
  for (const std::string& label : window_labels(app))
    if (is_document_label(label)) (void)docs->doc(label);
  return docs;
}

void bring_to_front(App& app, const std::string& label) {
  app.platform().post([&app, label] { (void)app.platform().focus_window(label); });
}

void spawn_create(App& app, std::vector<std::vector<Path>> windows) {
  if (windows.empty()) return;
  auto docs = app.get<Docs>();
  if (!docs) return;
  app.runtime().tasks.post([&app, docs, windows = std::move(windows)] {
    for (const auto& paths : windows) create(app, *docs, paths);
  });
}

bool open_here(App& app, const std::string& label, const Path& path) {
  auto docs = registry(app);
  if (!docs) return true;
  const auto routed = app_common::windows::route({path}, docs->windows(), label);
  if (routed.empty()) return true;
  const auto& target = routed.front().second.kind;
  if (const auto* focus = std::get_if<app_common::windows::Target::Focus>(&target)) {
    bring_to_front(app, focus->label);
    return false;
  }
  if (const auto* window = std::get_if<app_common::windows::Target::Window>(&target))
    return window->label == label;
  spawn_create(app, {{path}});
  return false;
}

}  // namespace calc_shell::windows::desktop
