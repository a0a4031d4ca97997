// One large text buffer kept from one request to the next: a reply past the
// size up to which the allocator keeps freed memory itself would otherwise
// be written into fresh pages every time, each one cleared by the kernel and
// faulted in, where the one before had just given the same amount back.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

namespace codec::memory {

// Holds at most one buffer. A buffer given back keeps its address space,
// while its pages are handed to the kernel lazily (MADV_FREE: the kernel
// takes them only when memory runs short, and the next write then faults
// fresh pages in, as without the buffer); one not taken again within kIdle
// is freed at the next call. So the memory held after a large reply is at
// most that reply's capacity, none of it kept from the kernel.
class KeptBuffer {
 public:
  using Clock = std::chrono::steady_clock;
  // Smaller buffers are the allocator's: it keeps freed memory up to about
  // this size for the next request itself.
  static constexpr std::size_t kFrom = std::size_t{32} << 20;
  // Larger ones are let go: a request writing that much spends far more on
  // its own work than on faulting its pages in.
  static constexpr std::size_t kUpTo = std::size_t{512} << 20;
  static constexpr Clock::duration kIdle = std::chrono::seconds(30);

  // An empty string with room for at least `capacity` bytes: the kept
  // buffer where it holds that much (it is then no longer kept), else a
  // newly reserved one. A kept buffer too small for a request from kFrom
  // on is freed first, so that the two are never held at once. Throws
  // std::bad_alloc as reserve does.
  [[nodiscard]] std::string take(std::size_t capacity, Clock::time_point now = Clock::now()) {
    bool kept_one = false;
    return take(capacity, kept_one, now);
  }
  // The same, telling in `kept_one` whether the buffer is the kept one,
  // whose pages are most likely there already (a caller that would fault
  // fresh pages in ahead of writing them need not).
  [[nodiscard]] std::string take(std::size_t capacity, bool& kept_one, Clock::time_point now = Clock::now());

  // Keeps `buffer`, emptied, for the next take when its capacity lies from
  // kFrom up to kUpTo (freeing the one kept before); frees any other.
  void give_back(std::string&& buffer, Clock::time_point now = Clock::now()) noexcept;

  // The capacity of the buffer kept, 0 when none is.
  [[nodiscard]] std::size_t kept() const noexcept;

 private:
  mutable std::mutex mutex_;
  std::string buffer_;
  Clock::time_point since_{};
};

// The kept buffer of the process's reply texts (every document's).
[[nodiscard]] KeptBuffer& reply_buffers() noexcept;

}  // namespace codec::memory
