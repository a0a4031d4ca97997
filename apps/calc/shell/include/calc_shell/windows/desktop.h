// calc_shell::windows::desktop: what window events do to the registry: a
// focused document window moves to the front of the focus order, a
// destroyed one leaves the registry, and a close request of a guarded
// window is held while its page is asked.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

}  // namespace calc_shell::windows::desktop
