// Window events on the registry, the calling window's record, its close
// guard and the quit sequence.
#include "calc_shell/windows/desktop.h"

#include <algorithm>

#include "calc_shell/app.h"
#include "calc_shell/windows/docs.h"

namespace calc_shell::windows::desktop {

void on_window_event(App& app, const std::string& label, WindowEvent& event) {
  auto docs = app.get<Docs>();
  if (!docs) return;
  switch (event.kind) {
    case WindowEvent::Kind::Focused:
      docs->focus(label);
      break;
    case WindowEvent::Kind::Destroyed:
      if (auto step = docs->remove(label); step.kind != app_common::windows::Quit::Closed::Kind::NoChange)
        quit_step(app, std::move(step));
      break;
    case WindowEvent::Kind::CloseRequested:
      if (auto doc = docs->get(label); doc && doc->close_guard.load()) {
        event.prevent_close = true;
        app.emit_to(label, std::string(kCloseRequestedEvent));
      }
      break;
    case WindowEvent::Kind::FilesDropped:
      if (is_document_label(label)) {
        std::vector<Path> paths(event.paths.begin(), event.paths.end());
        (void)open(app, std::move(paths), label);
      }
      break;
    case WindowEvent::Kind::Unfocused:
      break;
  }
}

CurrentDoc current_doc(const Call& call) {
  auto docs = call.app->get<Docs>();
  if (!docs) {
    // Only a program assembled without the registry gets here: the record
    // then lives as long as the call.
    return CurrentDoc{call.label, std::make_shared<Doc>()};
  }
  return CurrentDoc{call.label, docs->doc(call.label)};
}

Reply set_close_guard(Call& call) {
  auto on = Args(call.command, call.args).required<bool>("on");
  if (!on) return reject(on.error());
  current_doc(call).doc->close_guard.store(*on);
  return codec::json::Value(nullptr);
}

Reply close_cancelled(Call& call) {
  if (auto docs = call.app->get<Docs>()) docs->close_cancelled(call.label);
  return codec::json::Value(nullptr);
}

void quit(App& app) {
  auto docs = app.get<Docs>();
  if (!docs) {
    app.exit(0);
    return;
  }
  std::vector<app_common::windows::QuitWindow> windows;
  for (const std::string& label : app.platform().window_labels()) {
    if (!is_document_label(label)) continue;
    auto doc = docs->get(label);
    windows.push_back({label, doc && doc->close_guard.load()});
  }
  auto started = docs->quit_start(windows);
  for (const std::string& label : started.close) (void)app.platform().destroy_window(label);
  // Destroying the last unguarded window may already have finished the
  // sequence (and asked for the exit); a second exit with 0 changes nothing.
  if (started.ask)
    quit_step(app, {app_common::windows::Quit::Closed::Kind::Ask, *started.ask});
  else
    quit_step(app, {app_common::windows::Quit::Closed::Kind::Nobody, {}});
}

void quit_step(App& app, app_common::windows::Quit::Closed step) {
  using Kind = app_common::windows::Quit::Closed::Kind;
  auto docs = app.get<Docs>();
  for (;;) {
    switch (step.kind) {
      case Kind::NoChange:
        return;
      case Kind::Nobody:
        app.exit(0);
        return;
      case Kind::Ask: {
        const auto labels = app.platform().window_labels();
        if (std::find(labels.begin(), labels.end(), step.label) != labels.end()) {
          (void)app.platform().focus_window(step.label);
          (void)app.emit_to(step.label, std::string(kCloseRequestedEvent));
          return;
        }
        // Gone before it could be asked: the next one is.
        if (!docs) return;
        step = docs->remove(step.label);
        break;
      }
    }
  }
}

}  // namespace calc_shell::windows::desktop
