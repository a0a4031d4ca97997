// ItemIndex: item positions by item key in a flat open-addressing table
// that keeps only hashes and positions; the items stay in the caller's list.
// The passes over a million records look every record up here: no key is
// built, no node allocated, and a probe compares hashes before items.
#pragma once

#include <cstdint>
#include <vector>

#include "model_sheet/pivot/item.h"

namespace model_sheet::pivot {

class ItemIndex {
 public:
  explicit ItemIndex(std::size_t expected = 0) { grow_to(expected); }

  // The stored position of `item`'s key, or kNoItem. `at(pos)` gives the
  // caller's item at a stored position.
  template <class At>
  std::uint32_t find(const Item& item, std::uint64_t hash, const At& at) const {
    const std::size_t s = slot(item, hash, at);
    return slots_[s].pos;
  }

  // Asks for the first slot a lookup of `hash` reads.
  void prefetch(std::uint64_t hash) const noexcept {
    __builtin_prefetch(&slots_[tag_of(hash) & (slots_.size() - 1)]);
  }

  // The position in the first slot a lookup of `hash` reads (kNoItem when
  // empty), for asking for its item ahead of the lookup.
  std::uint32_t first_pos(std::uint64_t hash) const noexcept {
    return slots_[tag_of(hash) & (slots_.size() - 1)].pos;
  }

  // Stores `pos` for `item`'s key when the key is new, or replaces the
  // stored position when `replace`; gives the position stored before
  // (kNoItem when the key was new).
  template <class At>
  std::uint32_t put(const Item& item, std::uint64_t hash, std::uint32_t pos, bool replace, const At& at) {
    if ((size_ + 1) * 2 > slots_.size()) grow_to(size_ + 1);
    const std::size_t s = slot(item, hash, at);
    const std::uint32_t before = slots_[s].pos;
    if (before == kNoItem) {
      slots_[s] = {tag_of(hash), pos};
      ++size_;
    } else if (replace) {
      slots_[s].pos = pos;
    }
    return before;
  }

 private:
  // The hash's high half, kept as a tag and picking the first slot to look at.
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t pos = kNoItem;  // kNoItem: empty
  };
  static std::uint32_t tag_of(std::uint64_t hash) noexcept { return static_cast<std::uint32_t>(hash >> 32); }

  template <class At>
  std::size_t slot(const Item& item, std::uint64_t hash, const At& at) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t tag = tag_of(hash);
    for (std::size_t s = tag & mask;; s = (s + 1) & mask) {
      const Slot& e = slots_[s];
      if (e.pos == kNoItem) return s;
      if (e.tag == tag && same_key(at(e.pos), item)) return s;
    }
  }

  void grow_to(std::size_t n) {
    std::size_t cap = 16;
    while (cap < n * 2 + 2) cap *= 2;
    if (cap <= slots_.size()) return;
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(cap, Slot{});
    const std::size_t mask = cap - 1;
    for (const Slot& e : old) {
      if (e.pos == kNoItem) continue;
      std::size_t s = e.tag & mask;
      while (slots_[s].pos != kNoItem) s = (s + 1) & mask;
      slots_[s] = e;
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace model_sheet::pivot
