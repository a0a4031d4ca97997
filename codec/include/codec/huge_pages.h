// Asking the kernel for huge pages under a large buffer that is about to be
// written from its start (a long patch's cell texts, the reply carrying
// them, an inflated worksheet part): such a buffer is fresh memory, and
// faulting it in 4 KiB pages cost a few milliseconds per 10 MB, more than
// writing it.
#pragma once

#include <sys/mman.h>

#include <cstdint>
#include <string>

namespace codec::memory {

// A hint only: nothing changes when the kernel declines it. Buffers under
// a few huge pages gain nothing; past 64 MiB the kernel's search for that
// many free huge pages (compacting memory as it goes) was measured to cost
// more than the faults it spares, so both are left as they are.
inline void prefer_huge_pages(std::string& buffer) noexcept {
  constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
  constexpr std::size_t kFrom = std::size_t{4} << 20;
  constexpr std::size_t kUpTo = std::size_t{64} << 20;
  if (buffer.capacity() < kFrom || buffer.capacity() > kUpTo) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
  const std::uintptr_t end = begin + buffer.capacity();
  const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t last = end & ~(kHuge - 1);
  if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// Asks the kernel to fault in, in one call, the pages under `bytes` bytes
// from `data` that a caller is about to write from the start (a reserved
// list it fills whole): fresh memory faulted a page at a time costs a trap
// per 4 KiB, which in a virtual machine was measured at a third of the
// faulting's time. A hint only: a kernel without the call, or memory
// already there, changes nothing. Small buffers are left alone.
inline void prefer_populated(const void* data, std::size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
  constexpr std::uintptr_t kPage = 4096;
  constexpr std::size_t kFrom = std::size_t{4} << 20;
  if (bytes < kFrom) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kPage - 1);
  if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace codec::memory
