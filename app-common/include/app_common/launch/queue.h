// app_common::launch queue: the paths handed to one window, queued until
// that window's front end takes them.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app_common/launch/paths.h"

namespace app_common::launch {

// What take answers: the path to open, the further openable ones, and those
// the program does not open.
struct Taken {
  std::optional<Path> first;
  std::vector<Path> rest;
  std::vector<Path> unsupported;
  friend bool operator==(const Taken&, const Taken&) = default;
};

// One window's queue of paths waiting to be opened; never holds two equal
// paths. Every operation holds the queue's own lock for its length only.
class LaunchQueue {
 public:
  // The queue held locked until the value goes.
  struct Locked {
    std::unique_lock<std::mutex> lock;
    std::deque<Path>& paths;
  };

  // Appends the paths not already queued (nor given earlier in the same
  // call); true when the queue grew.
  [[nodiscard]] bool push(std::vector<Path> paths);
  [[nodiscard]] Locked queue();
  [[nodiscard]] bool is_empty() const;
  [[nodiscard]] bool has_openable(std::span<const std::string_view> extensions) const;
  [[nodiscard]] std::optional<Path> first_openable(std::span<const std::string_view> extensions) const;
  // Empties the queue. With `open`, the first openable path becomes first
  // and later ones rest; without, openable paths are dropped. Paths that are
  // not openable are answered as unsupported either way.
  [[nodiscard]] Taken take(std::span<const std::string_view> extensions, bool open);

 private:
  mutable std::mutex mutex_;
  std::deque<Path> paths_;
};

}  // namespace app_common::launch
