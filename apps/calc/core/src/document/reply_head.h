// The room a long patch text keeps at its head for what its reply writes
// before it: the reply writes that into the room and takes the text as its
// own buffer, and a room larger than what it writes is closed by moving the
// whole text down, a pass over tens of megabytes in a long chain's edit.
#pragma once

#include <atomic>
#include <cstddef>

namespace calc_core {

// The most room a text keeps; a reply that writes more before the text
// moves the text up instead.
inline constexpr std::size_t kMostReplyHead = 4096;

// What the last reply that took a long text wrote before it: the next
// replies are mostly of the same form (an edit after an edit), so the next
// long text keeps exactly that much room, which then closes with no move.
// A reply of another form moves its text once, as any room would.
inline std::atomic<std::size_t> g_reply_head{kMostReplyHead};

inline std::size_t reply_head() noexcept { return g_reply_head.load(std::memory_order_relaxed); }
inline void set_reply_head(std::size_t written) noexcept {
  if (written > 0 && written <= kMostReplyHead) g_reply_head.store(written, std::memory_order_relaxed);
}

}  // namespace calc_core
