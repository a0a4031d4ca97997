// The kept reply buffer: one large buffer handed from a reply that was let
// go to the next one, its pages lazily given back to the kernel meanwhile.
#include "codec/kept_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <utility>

namespace codec::memory {

namespace {

// Marks the buffer's whole huge pages as free for the kernel to take when
// it needs memory. Huge pages only: marking part of one would split it, and
// the few small pages at either end are not worth the call.
void free_lazily(std::string& buffer) noexcept {
#ifdef MADV_FREE
  constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
  const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
  const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t last = (begin + buffer.capacity()) & ~(kHuge - 1);
  if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_FREE);
#else
  (void)buffer;
#endif
}

}  // namespace

std::string KeptBuffer::take(std::size_t capacity, bool& kept_one, Clock::time_point now) {
  kept_one = false;
  std::string kept;
  bool idle = false;
  {
    std::lock_guard lock(mutex_);
    idle = now - since_ > kIdle;
    // A small request leaves a buffer that is not yet idle for the next
    // large one.
    if (capacity >= kFrom || idle) kept.swap(buffer_);
  }
  if (!idle && capacity >= kFrom && kept.capacity() >= capacity) {
    kept_one = true;
    return kept;
  }
  std::string().swap(kept);  // freed before the new reservation
  std::string out;
  out.reserve(capacity);
  return out;
}

void KeptBuffer::give_back(std::string&& buffer, Clock::time_point now) noexcept {
  std::string gone = std::move(buffer);
  if (gone.capacity() < kFrom || gone.capacity() > kUpTo) return;
  gone.clear();
  free_lazily(gone);
  std::lock_guard lock(mutex_);
  buffer_.swap(gone);
  since_ = now;
  // `gone`, the buffer kept before, is freed as the lock is let go.
}

std::size_t KeptBuffer::kept() const noexcept {
  std::lock_guard lock(mutex_);
  return buffer_.capacity() >= kFrom ? buffer_.capacity() : 0;
}

KeptBuffer& reply_buffers() noexcept {
  static KeptBuffer buffers;
  return buffers;
}

}  // namespace codec::memory
