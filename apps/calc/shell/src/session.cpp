// The session store's handle and the recent and recovery commands.
#include "calc_shell/session.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <type_traits>

#include "calc_shell/app.h"
#include "calc_shell/windows/desktop.h"
#include "calc_shell/windows/docs.h"

namespace calc_shell {

namespace json = codec::json;
namespace session = app_common::session;

namespace {

double now_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0.0 : static_cast<double>(ms);
}

template <class T>
std::expected<T, FileError> from_store(std::expected<T, session::SessionError> r) {
  if (!r) return std::unexpected(FileError::store(r.error()));
  if constexpr (std::is_void_v<T>)
    return {};
  else
    return std::move(*r);
}

// The store, or the failure of a program assembled without it.
std::expected<std::shared_ptr<SessionState>, FileError> state_of(const Call& call) {
  auto state = call.app->get<SessionState>();
  if (!state) return std::unexpected(FileError::store(session::SessionError::io("the session store is not ready")));
  return state;
}

// A text argument the channel has already checked.
std::string text_arg(const Call& call, std::string_view key) {
  return Args(call.command, call.args).required<std::string>(key).value_or(std::string());
}

// The stored entry of exactly this path: NotRecent when there is none.
std::expected<void, FileError> check_recent(SessionState& state, const std::string& path) {
  auto found = from_store(state.with([&](session::Session& s) { return s.recent_path(path); }));
  if (!found) return std::unexpected(std::move(found.error()));
  if (!*found) return std::unexpected(FileError::not_recent(path));
  return {};
}

}  // namespace

SessionState::SessionState(Path directory) : session_(std::make_unique<session::DirStorage>(std::move(directory))) {}

std::expected<std::vector<session::RecentEntry>, FileError> SessionState::record_named(std::string path,
                                                                                     std::string name) {
  session::RecentEntry entry{std::move(name), std::move(path), std::nullopt, now_ms()};
  return from_store(with([&](session::Session& s) { return s.add_recent(std::move(entry)); }));
}

std::expected<std::vector<session::RecentEntry>, FileError> SessionState::record(const Path& path) {
  std::string name = file_name_text(path);
  std::string text = path_text(path);
  if (name.empty()) name = text;
  return record_named(std::move(text), std::move(name));
}

namespace {

// A vanished file leaves the list at the first attempt to open it.
FileError unreadable_recent(SessionState& state, const std::string& path, FileError error) {
  if (error.error_number == ENOENT) {
    auto removed = from_store(state.with([&](session::Session& s) { return s.remove_recent(path); }));
    if (!removed) return std::move(removed.error());
  }
  return error;
}

}  // namespace

std::expected<OpenedFile, FileError> SessionState::open_recent(const std::string& path) {
  if (auto listed = check_recent(*this, path); !listed) return std::unexpected(std::move(listed.error()));
  auto opened = read_file(Path(path));
  if (!opened) return std::unexpected(unreadable_recent(*this, path, std::move(opened.error())));
  if (auto recorded = record(Path(path)); !recorded) return std::unexpected(std::move(recorded.error()));
  return opened;
}

std::expected<PickedFile, FileError> SessionState::pick_recent(const std::string& path) {
  if (auto listed = check_recent(*this, path); !listed) return std::unexpected(std::move(listed.error()));
  auto picked = pick_file(Path(path));
  if (!picked) return std::unexpected(unreadable_recent(*this, path, std::move(picked.error())));
  if (auto recorded = record(Path(path)); !recorded) return std::unexpected(std::move(recorded.error()));
  return picked;
}

Reply recent_list(Call& call) {
  auto state = state_of(call);
  if (!state) return state.error().reply();
  auto list = from_store((*state)->with([](session::Session& s) { return s.recent(); }));
  if (!list) return list.error().reply();
  return to_json(*list);
}

Reply recent_open(Call& call) {
  auto state = state_of(call);
  if (!state) return state.error().reply();
  const std::string path = text_arg(call, "path");
  if (auto listed = check_recent(**state, path); !listed) return listed.error().reply();
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !windows::desktop::open_here(*call.app, call.label, Path(path)))
    return json::Value(nullptr);
  // Without the bytes the window reads the file when the page asks
  // (open_picked), as after the open dialog.
  if (!with_bytes_argument(call)) {
    auto picked = (*state)->pick_recent(path);
    if (!picked) return picked.error().reply();
    windows::desktop::current_doc(call).doc->binding.opening(path);
    return to_json(*picked);
  }
  auto opened = (*state)->open_recent(path);
  if (!opened) return opened.error().reply();
  windows::desktop::current_doc(call).doc->binding.opening(path);
  return to_json(std::move(*opened));
}

Reply recovery_list(Call& call) {
  auto state = state_of(call);
  if (!state) return state.error().reply();
  std::vector<std::string> others;
  if (auto docs = call.app->get<windows::Docs>()) others = docs->recovery_of_others(call.label);
  auto list = from_store((*state)->with([](session::Session& s) { return s.recovery_list(); }));
  if (!list) return list.error().reply();
  // `others` comes sorted.
  std::erase_if(*list, [&](const session::RecoveryInfo& info) {
    return std::binary_search(others.begin(), others.end(), info.id);
  });
  return to_json(*list);
}

Reply recovery_get(Call& call) {
  auto state = state_of(call);
  if (!state) return state.error().reply();
  const std::string id = text_arg(call, "id");
  auto entry = from_store((*state)->with([&](session::Session& s) { return s.recovery_get(id); }));
  if (!entry) return entry.error().reply();
  if (!*entry) return json::Value(nullptr);
  // A copy of a document bound to a file restores into that file: the page
  // restores what it was given next.
  if ((*entry)->path) windows::desktop::current_doc(call).doc->binding.recovering(*(*entry)->path, (*entry)->stamp);
  return to_json(**entry);
}

Reply recovery_put(Call& call) {
  auto state = state_of(call);
  if (!state) return state.error().reply();
  auto entry = Args(call.command, call.args).required<session::RecoveryEntry>("entry");
  if (!entry) return reject(entry.error());
  // The file the copy belongs to is the window's binding, never what the
  // page says: a restored copy later saves there.
  entry->path = windows::desktop::current_doc(call).doc->binding.current();
  entry->stamp = entry->path ? windows::file_stamp(*entry->path) : std::nullopt;
  // The calling window owns the copy whatever the store then does.
  if (auto docs = call.app->get<windows::Docs>()) docs->own_recovery(entry->id, call.label);
  auto put = from_store((*state)->with([&](session::Session& s) { return s.recovery_put(*entry); }));
  if (!put) return put.error().reply();
  return json::Value(nullptr);
}

Reply recovery_remove(Call& call) {
  auto state = state_of(call);
  if (!state) return state.error().reply();
  const std::string id = text_arg(call, "id");
  auto removed = from_store((*state)->with([&](session::Session& s) -> std::expected<void, session::SessionError> {
    auto name = session::recovery_name(id);
    if (!name) return std::unexpected(std::move(name.error()));
    return s.storage().remove(*name);
  }));
  if (!removed) return removed.error().reply();
  return json::Value(nullptr);
}

}  // namespace calc_shell
