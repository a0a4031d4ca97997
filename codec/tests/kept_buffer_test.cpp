// The kept reply buffer: a large buffer let go serves the next large
// request, and nothing else is held for it.
#include "codec/kept_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using codec::memory::KeptBuffer;
using Clock = KeptBuffer::Clock;

constexpr std::size_t kLarge = KeptBuffer::kFrom + 4096;

// A large buffer written through, as a reply is, and let go at `at`.
void give_back_written(KeptBuffer& kept, Clock::time_point at, std::size_t capacity = kLarge) {
  std::string reply = kept.take(capacity, at);
  reply.assign(capacity, 'x');
  kept.give_back(std::move(reply), at);
}

TEST(KeptBuffer, ALargeReplyLetGoIsWrittenAgainByTheNextLargeOne) {
  KeptBuffer kept;
  const Clock::time_point t0 = Clock::now();
  std::string first = kept.take(kLarge, t0);
  first.assign(kLarge, 'a');
  const char* at = first.data();
  kept.give_back(std::move(first), t0);
  EXPECT_GE(kept.kept(), kLarge);

  // Taken again, emptied: its memory still takes writes and reads them back.
  bool kept_one = false;
  std::string second = kept.take(kLarge - 100, kept_one, t0 + std::chrono::seconds(1));
  EXPECT_TRUE(kept_one);
  EXPECT_EQ(second.data(), at);
  EXPECT_TRUE(second.empty());
  EXPECT_GE(second.capacity(), kLarge);
  EXPECT_EQ(kept.kept(), 0u);
  second.assign(kLarge, 'b');
  EXPECT_EQ(second[0], 'b');
  EXPECT_EQ(second[kLarge - 1], 'b');
}

// What is not kept, or is freed at a take, leaves nothing held.
TEST(KeptBuffer, HoldsNothingButOneRecentLargeBuffer) {
  const Clock::time_point t0 = Clock::now();
  const auto later = [&](int seconds) { return t0 + std::chrono::seconds(seconds); };
  const auto idle = t0 + KeptBuffer::kIdle + std::chrono::seconds(1);
  {
    SCOPED_TRACE("a buffer below the allocator's own size is freed");
    KeptBuffer kept;
    give_back_written(kept, t0, KeptBuffer::kFrom - 4096);
    EXPECT_EQ(kept.kept(), 0u);
  }
  {
    SCOPED_TRACE("a larger request frees the kept buffer and gets its own room");
    KeptBuffer kept;
    give_back_written(kept, t0);
    bool kept_one = true;
    const std::string bigger = kept.take(2 * kLarge, kept_one, later(1));
    EXPECT_FALSE(kept_one);
    EXPECT_GE(bigger.capacity(), 2 * kLarge);
    EXPECT_EQ(kept.kept(), 0u);
  }
  {
    SCOPED_TRACE("a small request leaves the kept buffer for the next large one");
    KeptBuffer kept;
    give_back_written(kept, t0);
    const std::string small = kept.take(100, later(1));
    EXPECT_GE(small.capacity(), 100u);
    EXPECT_LT(small.capacity(), KeptBuffer::kFrom);
    EXPECT_GE(kept.kept(), kLarge);
  }
  {
    SCOPED_TRACE("a buffer kept past the idle time is freed at the next take, small or large");
    for (const std::size_t asked : {std::size_t{100}, kLarge}) {
      KeptBuffer kept;
      give_back_written(kept, t0);
      const std::string next = kept.take(asked, idle);
      EXPECT_GE(next.capacity(), asked);
      EXPECT_EQ(kept.kept(), 0u);
    }
  }
  {
    SCOPED_TRACE("a second buffer given back replaces the first");
    KeptBuffer kept;
    std::string one(kLarge, 'a');
    std::string two(2 * kLarge, 'b');
    kept.give_back(std::move(one), t0);
    kept.give_back(std::move(two), later(1));
    EXPECT_GE(kept.kept(), 2 * kLarge);
    EXPECT_LT(kept.kept(), 3 * kLarge);
  }
}

}  // namespace
