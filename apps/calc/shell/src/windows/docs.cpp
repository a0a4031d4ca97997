// The window registry.
#include "calc_shell/windows/docs.h"

#include <algorithm>

#include "app_common/launch/paths.h"

namespace calc_shell::windows {

std::shared_ptr<Doc> Docs::doc(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto& slot = records_[label];
  if (!slot) slot = std::make_shared<Doc>(hosts_());
  if (is_document_label(label) && std::find(focus_order_.begin(), focus_order_.end(), label) == focus_order_.end())
    focus_order_.insert(focus_order_.begin(), label);
  return slot;
}

std::shared_ptr<Doc> Docs::get(const std::string& label) const {
  std::lock_guard lock(mutex_);
  auto it = records_.find(label);
  return it == records_.end() ? nullptr : it->second;
}

std::optional<std::vector<Path>> Docs::hold(std::vector<Path> paths) {
  std::lock_guard lock(mutex_);
  return startup_.hold(std::move(paths));
}

std::vector<Path> Docs::finish_startup() {
  std::lock_guard lock(mutex_);
  return startup_.finish();
}

bool Docs::started() const {
  std::lock_guard lock(mutex_);
  return startup_.started;
}

void Docs::focus(const std::string& label) {
  if (!is_document_label(label)) return;
  std::lock_guard lock(mutex_);
  std::erase(focus_order_, label);
  focus_order_.push_back(label);
}

std::optional<std::string> Docs::focused() const {
  std::lock_guard lock(mutex_);
  if (focus_order_.empty()) return std::nullopt;
  return focus_order_.back();
}

app_common::windows::Quit::Closed Docs::remove(const std::string& label) {
  std::lock_guard lock(mutex_);
  records_.erase(label);
  std::erase(focus_order_, label);
  std::erase_if(recovery_owners_, [&](const auto& entry) { return entry.second == label; });
  if (!is_document_label(label)) return {};
  return quit_.closed(label);
}

std::vector<app_common::windows::WindowDoc> Docs::windows() const {
  namespace launch = app_common::launch;
  std::lock_guard lock(mutex_);
  std::vector<app_common::windows::WindowDoc> out;
  for (const std::string& label : focus_order_) {
    auto it = records_.find(label);
    if (it == records_.end()) continue;
    const Doc& d = *it->second;
    app_common::windows::WindowDoc w;
    w.label = label;
    if (auto bound = d.binding.bound())
      w.path = Path(*bound);
    else
      w.path = d.queue.first_openable(launch::kOpenableExtensions);
    // The binding's lock is released before the guard and the queue are read.
    const bool untouched = d.binding.untouched();
    w.reusable = untouched && !d.close_guard.load() && d.queue.is_empty();
    out.push_back(std::move(w));
  }
  return out;
}

app_common::windows::Quit::Started Docs::quit_start(std::span<const app_common::windows::QuitWindow> windows) {
  std::lock_guard lock(mutex_);
  std::optional<std::string_view> focused;
  if (!focus_order_.empty()) focused = focus_order_.back();
  return quit_.start(windows, focused);
}

void Docs::close_cancelled(const std::string& label) {
  std::lock_guard lock(mutex_);
  quit_.cancelled(label);
}

bool Docs::quitting() const {
  std::lock_guard lock(mutex_);
  return quit_.active();
}

void Docs::own_recovery(const std::string& id, const std::string& label) {
  std::lock_guard lock(mutex_);
  recovery_owners_[id] = label;
}

std::vector<std::string> Docs::recovery_of_others(const std::string& label) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> ids;
  for (const auto& [id, owner] : recovery_owners_)
    if (owner != label) ids.push_back(id);
  return ids;
}

std::string Docs::next_label(const std::function<bool(const std::string&)>& exists) {
  std::lock_guard lock(mutex_);
  if (labels_ == 0 && !exists("main")) return "main";
  for (;;) {
    ++labels_;
    std::string label = "doc-" + std::to_string(labels_);
    if (!exists(label)) return label;
  }
}

}  // namespace calc_shell::windows
