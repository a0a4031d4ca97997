// Routing opened files to document windows and making new windows for them.
#include <algorithm>
#include <variant>

#include "app_common/launch/paths.h"
#include "calc_shell/app.h"
#include "calc_shell/windows/desktop.h"
#include "calc_shell/windows/docs.h"

namespace calc_shell::windows::desktop {

namespace route_rules = app_common::windows;
namespace launch = app_common::launch;

namespace {

constexpr int kCascade = 24;

std::vector<std::string> window_labels(App& app) {
  auto labels = app.on_main<std::vector<std::string>>([&app] { return app.platform().window_labels(); });
  return labels ? std::move(*labels) : std::vector<std::string>();
}

bool has_window(const std::vector<std::string>& labels, const std::string& label) {
  return std::find(labels.begin(), labels.end(), label) != labels.end();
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

Rect placement_after(const WindowGeometry& reference) {
  Rect placed{reference.x + kCascade, reference.y + kCascade, reference.width, reference.height};
  if (reference.monitor) {
    const Rect& m = *reference.monitor;
    // Strict comparisons: a window ending exactly at the edge stays at the candidate.
    if (placed.x + placed.width > m.x + m.width || placed.y + placed.height > m.y + m.height) {
      placed.x = m.x + kCascade;
      placed.y = m.y + kCascade;
    }
  }
  return placed;
}

std::expected<std::string, std::string> create(App& app, const std::vector<Path>& paths) {
  auto docs = registry(app);
  if (!docs) return std::unexpected(std::string("the program has no window registry"));
  const std::vector<std::string> open = window_labels(app);
  std::optional<std::string> reference = docs->focused();
  if (reference && !has_window(open, *reference)) reference.reset();
  const std::string label = docs->next_label([&open](const std::string& l) { return has_window(open, l); });
  // The new page asks for its queue when it starts, so no event is sent.
  (void)docs->doc(label)->queue.push(paths);
  WindowConfig window = app.config().windows.empty() ? main_window_config() : app.config().windows.front();
  window.label = label;
  std::optional<int> x;
  std::optional<int> y;
  if (reference) {
    auto geometry = app.on_main<std::optional<WindowGeometry>>(
        [&app, ref = *reference] { return app.platform().window_geometry(ref); });
    if (geometry && *geometry) {
      const Rect placed = placement_after(**geometry);
      x = placed.x;
      y = placed.y;
      if (placed.width > 0 && placed.height > 0) {
        window.width = placed.width;
        window.height = placed.height;
      }
    }
  }
  auto made = app.on_main<std::expected<void, std::string>>(
      [&app, window, x, y] { return app.create_window(window, x, y); });
  std::string failure;
  if (!made)
    failure = made.error();
  else if (!*made)
    failure = made->error();
  if (!failure.empty()) {
    // A window that could not be built leaves no record behind: its queued
    // paths would otherwise make it look like the holder of those files.
    (void)docs->remove(label);
    return std::unexpected(failure);
  }
  docs->focus(label);
  return label;
}

void spawn_create(App& app, std::vector<std::vector<Path>> windows) {
  if (windows.empty()) return;
  auto docs = app.get<Docs>();
  if (!docs) return;
  app.runtime().tasks.post([&app, docs, windows = std::move(windows)] {
    for (const auto& paths : windows) (void)create(app, paths);
  });
}

void deliver(App& app, const std::string& label, std::vector<Path> paths) {
  auto docs = app.get<Docs>();
  if (!docs) return;
  if (!docs->doc(label)->queue.push(std::move(paths))) return;
  app.platform().post([&app, label] {
    if (!app.platform().focus_window(label)) return;
    (void)app.emit_to(label, std::string(kOpenDocumentEvent));
  });
}

Routed open(App& app, std::vector<Path> paths, std::optional<std::string> origin) {
  if (paths.empty()) return {};
  auto docs = app.get<Docs>();
  if (!docs) return {};
  auto held = docs->hold(std::move(paths));
  if (!held) return {};
  paths = std::move(*held);
  docs = registry(app);
  std::vector<Path> openable;
  std::vector<Path> others;
  for (Path& p : paths)
    (launch::openable(p, launch::kOpenableExtensions) ? openable : others).push_back(std::move(p));
  std::optional<std::string> anchor = origin ? origin : docs->focused();
  if (anchor && !has_window(window_labels(app), *anchor)) anchor.reset();
  Routed routed = route_rules::route(std::move(openable), docs->windows(), anchor);
  std::vector<std::vector<Path>> fresh;
  for (const auto& [path, target] : routed) {
    if (const auto* focus = std::get_if<route_rules::Target::Focus>(&target.kind))
      bring_to_front(app, focus->label);
    else if (const auto* window = std::get_if<route_rules::Target::Window>(&target.kind))
      deliver(app, window->label, {path});
    else
      fresh.push_back({path});
  }
  if (!others.empty()) {
    if (anchor)
      deliver(app, *anchor, std::move(others));
    else
      fresh.push_back(std::move(others));
  }
  spawn_create(app, std::move(fresh));
  return routed;
}

void reopen(App& app, bool paths_given) {
  auto docs = app.get<Docs>();
  if (!docs || docs->quitting()) return;
  std::vector<std::string> documents;
  for (const std::string& label : window_labels(app))
    if (is_document_label(label)) documents.push_back(label);
  if (documents.empty()) {
    spawn_create(app, {{}});
    return;
  }
  if (paths_given) return;
  std::optional<std::string> focused = docs->focused();
  bring_to_front(app, focused && has_window(documents, *focused) ? *focused : documents.front());
}

void start(App& app) {
  auto docs = app.get<Docs>();
  if (!docs) return;
  (void)open(app, docs->finish_startup(), std::nullopt);
}

bool open_here(App& app, const std::string& label, const Path& path) {
  auto docs = registry(app);
  if (!docs) return true;
  const auto routed = route_rules::route({path}, docs->windows(), label);
  if (routed.empty()) return true;
  const auto& target = routed.front().second.kind;
  if (const auto* focus = std::get_if<route_rules::Target::Focus>(&target)) {
    bring_to_front(app, focus->label);
    return false;
  }
  if (const auto* window = std::get_if<route_rules::Target::Window>(&target)) return window->label == label;
  spawn_create(app, {{path}});
  return false;
}

Reply window_new(Call& call) {
  auto made = create(*call.app, {});
  if (!made) return reject(made.error());
  return codec::json::Value(nullptr);
}

}  // namespace calc_shell::windows::desktop
