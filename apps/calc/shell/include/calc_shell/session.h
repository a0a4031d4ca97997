// calc_shell::SessionState: the shell's one handle on the per-user session
// store (the recent list and the crash-recovery copies) behind one mutex,
// and the commands through which the page reads and changes both lists.
// The mutex is held for one short store operation at a time: never while a
// user's file is read or written, a dialog is shown or the registry's lock
// is held.
#pragma once

#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app_common/session/session.h"
#include "calc_shell/files.h"

namespace calc_shell {

class SessionState {
 public:
  // The store on `directory`; nothing is touched on disk until a write.
  explicit SessionState(Path directory);

  // Runs `work` on the store under the mutex.
  template <class F>
  auto with(F&& work) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(work)(session_);
  }

  // Puts the file at the top of the recent list, named `name`, opened now.
  std::expected<std::vector<app_common::session::RecentEntry>, FileError> record_named(std::string path,
                                                                                       std::string name);
  // As record_named, named after the path's last component (the whole path
  // text when it has none).
  std::expected<std::vector<app_common::session::RecentEntry>, FileError> record(const Path& path);
  // Reads a file of the recent list for the page: a vanished file leaves the
  // list; a read file moves to the top.
  std::expected<OpenedFile, FileError> open_recent(const std::string& path);
  // The same without reading: the file is checked as the read would check it
  // and recorded, for the window to read when the page asks (open_picked).
  std::expected<PickedFile, FileError> pick_recent(const std::string& path);

 private:
  std::mutex mutex_;
  app_common::session::Session session_;
};

// The bodies of the recent and recovery commands.
[[nodiscard]] Reply recent_list(Call& call);
[[nodiscard]] Reply recent_open(Call& call);
[[nodiscard]] Reply recovery_list(Call& call);
[[nodiscard]] Reply recovery_get(Call& call);
[[nodiscard]] Reply recovery_put(Call& call);
[[nodiscard]] Reply recovery_remove(Call& call);

}  // namespace calc_shell
