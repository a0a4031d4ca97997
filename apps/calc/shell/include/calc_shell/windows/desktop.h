// calc_shell::windows::desktop: document windows and the files routed to
// them (from the command line, a later launch, a drop or a dialog), what
// window events do to the registry (focus order, destruction, a close
// request of a guarded window held while its page is asked, dropped files)
// and the quit sequence.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app_common/windows/windows.h"
#include "calc_shell/invoke.h"
#include "calc_shell/platform.h"
#include "calc_shell/windows/doc.h"
#include "calc_shell/windows/docs.h"

namespace calc_shell {
class App;
}

namespace calc_shell::windows::desktop {

inline constexpr std::string_view kCloseRequestedEvent = "molvane://close-requested";
inline constexpr std::string_view kOpenDocumentEvent = "molvane://open-document";

// The window-event hook.
void on_window_event(App& app, const std::string& label, WindowEvent& event);

// The calling window's record, created on first use.
[[nodiscard]] CurrentDoc current_doc(const Call& call);

// The body of `set_close_guard`: stores `on` into the calling window's guard.
[[nodiscard]] Reply set_close_guard(Call& call);

// The body of `close_cancelled`: the calling window's page kept it open, so
// a running quit sequence ends.
[[nodiscard]] Reply close_cancelled(Call& call);

// The registry after making sure every open document window has a record.
// From any thread: the window list is read on the main thread.
[[nodiscard]] std::shared_ptr<Docs> registry(App& app);

// Routes one path the user picked in window `label` (the open dialog, the
// recent list): true when that window is to open the file itself; false when
// a window holding the file was brought to the front (the calling one
// included) or a new window was made with the path queued.
[[nodiscard]] bool open_here(App& app, const std::string& label, const std::filesystem::path& path);

// Un-minimises, shows and focuses the window (on the main thread).
void bring_to_front(App& app, const std::string& label);

// Creates, in one background task, one document window for each list, with
// those paths in its launch queue; a window that cannot be made is skipped.
void spawn_create(App& app, std::vector<std::vector<std::filesystem::path>> windows);

using Routed = std::vector<std::pair<std::filesystem::path, app_common::windows::Target>>;

// Routes paths that came from outside the page (command line, later launch,
// a drop onto window `origin`): a window holding a file comes to the front,
// the first other openable file goes to the anchor window (the origin, else
// the most recently focused one) when it is empty, every further one to a
// new window; paths that are not openable go together to the anchor (or one
// new window), whose page reports them. Before start-up has finished the
// paths are held and nothing is answered.
Routed open(App& app, std::vector<std::filesystem::path> paths, std::optional<std::string> origin);

// Queues paths on window `label` and, when the queue grew and the window
// exists, brings it forward and tells its page.
void deliver(App& app, const std::string& label, std::vector<std::filesystem::path> paths);

// A later launch without paths: the most recently focused document window
// comes forward, or an empty one opens when there is none; nothing while a
// quit runs.
void reopen(App& app, bool paths_given);

// Ends the start-up hold and routes what was held (the set-up hook).
void start(App& app);

// Where a new window goes after `reference`: 24 logical pixels right of and
// below it with its inner size, or 24 pixels from its monitor's top-left
// corner when it would reach past the monitor's right or bottom edge.
[[nodiscard]] Rect placement_after(const WindowGeometry& reference);

// One document window with `paths` queued, placed after the most recently
// focused one; answers its label or the platform's failure. Not from the
// main thread (window work is carried there and awaited).
[[nodiscard]] std::expected<std::string, std::string> create(App& app, const std::vector<std::filesystem::path>& paths);

// The command `window_new`: one empty document window.
[[nodiscard]] Reply window_new(Call& call);

// The quit sequence: unguarded document windows are destroyed at once, the
// guarded ones asked one at a time (the focused one first) until all are
// gone (the program ends with 0) or one page cancels.
void quit(App& app);
void quit_step(App& app, app_common::windows::Quit::Closed step);

}  // namespace calc_shell::windows::desktop
