// LaunchQueue: one window's paths waiting to be opened.
#include "app_common/launch/queue.h"

#include <algorithm>
#include <unordered_set>

namespace app_common::launch {

bool LaunchQueue::push(std::vector<Path> paths) {
  std::lock_guard lock(mutex_);
  const std::size_t before = paths_.size();
  // Keyed by components, so a long drop is not checked against the queue
  // path by path.
  std::unordered_set<std::string> queued;
  for (const Path& p : paths_) queued.insert(path_key(p));
  for (Path& p : paths)
    if (queued.insert(path_key(p)).second) paths_.push_back(std::move(p));
  return paths_.size() > before;
}

LaunchQueue::Locked LaunchQueue::queue() { return Locked{std::unique_lock(mutex_), paths_}; }

bool LaunchQueue::is_empty() const {
  std::lock_guard lock(mutex_);
  return paths_.empty();
}

bool LaunchQueue::has_openable(std::span<const std::string_view> extensions) const {
  std::lock_guard lock(mutex_);
  return std::ranges::any_of(paths_, [&](const Path& p) { return openable(p, extensions); });
}

std::optional<Path> LaunchQueue::first_openable(std::span<const std::string_view> extensions) const {
  std::lock_guard lock(mutex_);
  for (const Path& p : paths_)
    if (openable(p, extensions)) return p;
  return std::nullopt;
}

Taken LaunchQueue::take(std::span<const std::string_view> extensions, bool open) {
  std::deque<Path> all;
  {
    std::lock_guard lock(mutex_);
    all.swap(paths_);
  }
  Taken taken;
  for (Path& p : all) {
    if (!openable(p, extensions))
      taken.unsupported.push_back(std::move(p));
    else if (!open)
      continue;
    else if (!taken.first)
      taken.first = std::move(p);
    else
      taken.rest.push_back(std::move(p));
  }
  return taken;
}

}  // namespace app_common::launch
