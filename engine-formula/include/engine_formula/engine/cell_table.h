// CellTable: one sheet's own cell entries by packed (row, column) key.
// Entries live in fixed chunks that never move, so a pointer to an entry
// stays valid until that entry is erased, as with a node map. An entry keeps
// its own key in room its payload leaves spare (56 bits: the row and a
// column below 2^24), so that a stored number is one sixteen-byte item. The
// index that finds entries is a flat open-addressed array of 4-byte slots,
// each the entry's place and the bits of the key's hash above its home (11
// of them at a million cells): a hit is confirmed against the entry's own
// key, which the caller reads next anyway, and the hash bits spare almost
// every probe that passes over other entries that read. Growing the index
// reads the entries' keys in storage order (a stream, not a probe per
// entry) and never moves an entry; a sheet of a
// million cells costs a few thousand allocations instead of a million, and
// re-keying an entry (a structural edit moving it) leaves it where it is.
// Iteration runs in storage order: the order the cells were first stored,
// freed places reused last-freed first. It follows from the edit history
// alone, never from hashing.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine_formula/value/coord.h"

namespace engine_formula::engine {

// Asks the processor to bring the memory at `p` into the cache.
inline void fetch_ahead(const void* p) noexcept {
  // g++ 12 drops some prefetches as dead code unless the address is first
  // taken as used.
  asm volatile("" : : "r"(p));
  __builtin_prefetch(p);
}

// One stored entry: the payload, which holds the entry's key in 56 bits of
// its own (V::held_bits, V::set_held_bits). Reads as a pair (key, payload)
// in structured bindings.
template <class V>
struct CellItem {
  V second;

  // The packed (row, column) key: the row in the top 32 bits, the column
  // (below 2^24) in the low 24.
  std::uint64_t key() const noexcept { return unpack(second.held_bits()); }
  void set_key(std::uint64_t key) noexcept { second.set_held_bits(pack(key)); }

  static constexpr std::uint64_t kColLimit = std::uint64_t{1} << 24;
  // Whether an item can hold the key: its column is below kColLimit.
  static constexpr bool holds(std::uint64_t key) noexcept {
    return (key & 0xFFFF'FFFFu) < kColLimit;
  }
  static constexpr std::uint64_t pack(std::uint64_t key) noexcept {
    return ((key >> 32) << 24) | (key & (kColLimit - 1));
  }
  static constexpr std::uint64_t unpack(std::uint64_t bits) noexcept {
    return ((bits >> 24) << 32) | (bits & (kColLimit - 1));
  }

  template <std::size_t I>
  decltype(auto) get() const noexcept {
    if constexpr (I == 0)
      return key();
    else
      return (second);
  }
  template <std::size_t I>
  decltype(auto) get() noexcept {
    if constexpr (I == 0)
      return key();
    else
      return (second);
  }
};

// Where the eras of every table come from: no two tables, and no two
// spells of one table, are ever given the same one.
inline std::atomic<std::uint64_t> g_next_table_era{1};

template <class V>
class CellTable {
 public:
  using Item = CellItem<V>;

 private:
  static constexpr std::size_t kChunk = 512;
  // Past this a reservation is taken as a mistaken hint: the table still
  // grows as entries come.
  static constexpr std::size_t kMaxReserve = std::size_t{1} << 28;

  // A freed place holds the place freed before it.
  static_assert(sizeof(Item) >= sizeof(std::size_t) && alignof(Item) >= alignof(std::size_t));

  struct Chunk {
    std::array<std::uint64_t, kChunk / 64> live{};
    alignas(Item) unsigned char raw[kChunk * sizeof(Item)];

    // The room of place i, for making an item there or, while it is free,
    // holding the place freed before it.
    unsigned char* room(std::size_t i) noexcept { return raw + i * sizeof(Item); }
    Item* at(std::size_t i) noexcept { return std::launder(reinterpret_cast<Item*>(raw) + i); }
    const Item* at(std::size_t i) const noexcept {
      return std::launder(reinterpret_cast<const Item*>(raw) + i);
    }
    bool is_live(std::size_t i) const noexcept { return (live[i / 64] >> (i % 64)) & 1u; }
  };

  // A slot is 0 when free, else its low bits (as many as the index's
  // home bits, mask()) are the entry's place + 1 and the rest are the key's
  // hash_of above the home: the index holds at least twice as many slots as
  // places handed out, so the place always fits, and the larger the index
  // the fewer bits are left to spare probes a look at other entries. The
  // hash's lowest bits, which tell apart the cells of one 2 x 2 square, are
  // crossed into its top ones. `place` is the entry's storage place (chunk
  // place / kChunk, item place % kChunk).
  using Slot = std::uint32_t;
  // The most places one table hands out.
  static constexpr std::size_t kMaxPlaces = (std::size_t{1} << 31) - 1;
  static constexpr std::uint32_t spread(std::uint32_t hash) noexcept { return hash ^ (hash << 30); }
  Slot low() const noexcept { return static_cast<Slot>(mask()); }
  Slot slot_of(std::uint32_t hash, std::size_t place) const noexcept {
    return (spread(hash) & ~low()) | static_cast<Slot>(place + 1);
  }
  std::size_t place_of(Slot s) const noexcept { return (s & low()) - 1; }
  // Whether the slot may be the key's: its hash bits agree.
  bool may_be(Slot s, std::uint32_t hash) const noexcept {
    return ((s ^ spread(hash)) & ~low()) == 0;
  }

 public:
  class const_iterator {
   public:
    using value_type = Item;
    using reference = const Item&;
    using pointer = const Item*;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;

    const_iterator() = default;
    const Item& operator*() const noexcept { return *t_->chunks_[i_ / kChunk]->at(i_ % kChunk); }
    const Item* operator->() const noexcept { return &**this; }
    const_iterator& operator++() noexcept {
      ++i_;
      skip();
      return *this;
    }
    const_iterator operator++(int) noexcept {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) noexcept {
      return a.i_ == b.i_;
    }

   private:
    friend class CellTable;
    const_iterator(const CellTable* t, std::size_t i) noexcept : t_(t), i_(i) { skip(); }
    void skip() noexcept {
      while (i_ < t_->end_) {
        const Chunk& c = *t_->chunks_[i_ / kChunk];
        const std::size_t in = i_ % kChunk;
        // The rest of this word of the live mask, skipped whole when empty.
        const std::uint64_t word = c.live[in / 64] >> (in % 64);
        if (word != 0) {
          i_ += static_cast<std::size_t>(std::countr_zero(word));
          if (i_ > t_->end_) i_ = t_->end_;
          return;
        }
        i_ += 64 - in % 64;
      }
      i_ = t_->end_;
    }
    const CellTable* t_ = nullptr;
    std::size_t i_ = 0;
  };

  CellTable() = default;
  CellTable(CellTable&& o) noexcept { swap(o); }
  CellTable& operator=(CellTable&& o) noexcept {
    if (this != &o) {
      clear();
      swap(o);
    }
    return *this;
  }
  CellTable(const CellTable&) = delete;
  CellTable& operator=(const CellTable&) = delete;
  ~CellTable() { destroy_all(); }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const_iterator begin() const noexcept { return const_iterator(this, 0); }
  const_iterator end() const noexcept { return const_iterator(this, end_); }

  // Room for `n` entries in all: storing up to that many grows neither the
  // index nor the chunk list. A smaller `n` than what is held does nothing.
  void reserve(std::size_t n) {
    if (n > kMaxReserve) n = kMaxReserve;
    std::size_t want = 16;
    while (want < n * 2) want *= 2;
    if (want > slots_.size()) rehash(want);
    chunks_.reserve((n + kChunk - 1) / kChunk);
  }

  Item* find(std::uint64_t key) noexcept {
    // A reader may ask for a key no item can hold (outside the grid).
    if (size_ == 0 || !Item::holds(key)) return nullptr;
    const std::uint32_t h = hash_of(key);
    for (std::size_t i = h & mask();; i = (i + 1) & mask()) {
      const Slot s = slots_[i];
      if (s == 0) return nullptr;
      if (may_be(s, h)) {
        Item* item = at(place_of(s));
        if (item->key() == key) return item;
      }
    }
  }
  const Item* find(std::uint64_t key) const noexcept {
    return const_cast<CellTable*>(this)->find(key);
  }
  bool contains(std::uint64_t key) const noexcept { return find(key) != nullptr; }
  // The place of the key's entry (see at), or kNoPlace.
  std::size_t find_place(std::uint64_t key) const noexcept {
    if (size_ == 0 || !Item::holds(key)) return kNoPlace;
    const std::uint32_t h = hash_of(key);
    for (std::size_t i = h & mask();; i = (i + 1) & mask()) {
      const Slot s = slots_[i];
      if (s == 0) return kNoPlace;
      if (may_be(s, h) && at(place_of(s))->key() == key) return place_of(s);
    }
  }
  // The spell the table is in: it stays while every place found by key is
  // still that key's live entry, and changes with the first entry freed or
  // re-keyed (or the storage dropped), never to the value of an earlier
  // spell of this or another table. Places found in one spell may be
  // reached through at() with no lookup while it lasts.
  std::uint64_t era() const noexcept {
    if (era_ == 0) era_ = g_next_table_era.fetch_add(1, std::memory_order_relaxed);
    return era_;
  }
  // Asks the processor to fetch the index slot where a find of the key
  // starts: a run over cells known ahead (an evaluation order) hides the
  // cache miss of its next finds behind the work on the current ones.
  void prefetch(std::uint64_t key) const noexcept {
    if (slots_.empty()) return;
    fetch_ahead(slots_.data() + (hash_of(key) & mask()));
  }
  // The next stage, once that slot has arrived: the entries of the probe
  // run from the key's home (at most kRunAhead of them), which a find
  // compares keys against and an erase reads to shift the run's later
  // members back: a large batch of erases otherwise waits on each of them
  // in turn.
  void prefetch_run(std::uint64_t key) const noexcept {
    constexpr std::size_t kRunAhead = 4;
    if (slots_.empty()) return;
    std::size_t i = hash_of(key) & mask();
    for (std::size_t n = 0; n < kRunAhead; ++n, i = (i + 1) & mask()) {
      const Slot s = slots_[i];
      if (s == 0) return;
      fetch_ahead(at(place_of(s)));
    }
  }

  // The entry of the key, made (value-initialised) when missing; whether it
  // was made. The key is a grid cell's (every write checks its cell first);
  // one no item can hold throws std::out_of_range.
  std::pair<Item*, bool> try_emplace(std::uint64_t key) {
    if (!Item::holds(key)) throw std::out_of_range("cell outside the grid");
    // Live entries, not only indexed ones: a new place must fit its slot.
    if ((end_ - free_count_ + 1) * 2 > slots_.size()) grow();
    const std::uint32_t h = hash_of(key);
    std::size_t i = h & mask();
    for (;; i = (i + 1) & mask()) {
      const Slot s = slots_[i];
      if (s == 0) break;
      if (may_be(s, h)) {
        Item* item = at(place_of(s));
        if (item->key() == key) return {item, false};
      }
    }
    const std::size_t place = make(key);
    slots_[i] = slot_of(h, place);
    ++size_;
    return {at(place), true};
  }

  bool erase(std::uint64_t key) noexcept {
    const std::size_t place = unindex(key);
    if (place == kNoPlace) return false;
    release(place);
    return true;
  }

  // Re-keying in place, for moving many entries at once: every old key is
  // taken out of the index (unindex) before any new one goes in (reindex),
  // so that no two entries ever share a key in between.
  static constexpr std::size_t kNoPlace = ~std::size_t{0};
  // Takes the key out of the index and gives its entry's place (the entry
  // stays, unreachable by key), or kNoPlace.
  std::size_t unindex(std::uint64_t key) noexcept {
    if (size_ == 0 || !Item::holds(key)) return kNoPlace;
    const std::uint32_t hk = hash_of(key);
    std::size_t i = hk & mask();
    for (;; i = (i + 1) & mask()) {
      const Slot s = slots_[i];
      if (s == 0) return kNoPlace;
      if (may_be(s, hk) && at(place_of(s))->key() == key) break;
    }
    const std::size_t place = place_of(slots_[i]);
    era_ = 0;
    // Backward-shift deletion: later members of the probe run that may sit
    // in the hole move into it, so no tombstones build up. A member's home
    // comes from its entry's key.
    for (std::size_t j = (i + 1) & mask();; j = (j + 1) & mask()) {
      if (slots_[j] == 0) break;
      const std::size_t h = hash_of(at(place_of(slots_[j]))->key()) & mask();
      // Slot j stays when its home lies cyclically in (i, j].
      const bool stays = i <= j ? (i < h && h <= j) : (i < h || h <= j);
      if (stays) continue;
      slots_[i] = slots_[j];
      i = j;
    }
    slots_[i] = 0;
    --size_;
    return place;
  }
  // Indexes an unindexed entry under `key` (which no entry holds, and an
  // item can hold: a grid cell's).
  void reindex(std::size_t place, std::uint64_t key) noexcept {
    at(place)->set_key(key);
    put(hash_of(key), place);
    ++size_;
  }
  // Destroys an unindexed entry.
  void release(std::size_t place) noexcept {
    if (end_ - free_count_ == 1) {
      clear();  // nothing left: the storage goes too, and iteration is free again
      return;
    }
    free_place(place);
  }

  // Erases every entry `drop(item)` asks for, in one pass in storage order,
  // and then indexes the rest afresh: a block of millions of cells goes
  // without a probe run shifted back per cell, and with the same freed
  // places, in the same order, as erasing them one by one in storage order.
  // `drop` sees each live entry once and must not change the table. Every
  // live entry must be indexed (no re-keying under way). How many went.
  template <class Drop>
  std::size_t erase_where(Drop&& drop) {
    std::size_t gone = 0;
    for (std::size_t i = 0; i < end_; ++i) {
      const Chunk& c = *chunks_[i / kChunk];
      if (!c.is_live(i % kChunk) || !drop(*c.at(i % kChunk))) continue;
      free_place(i);
      ++gone;
    }
    if (gone == 0) return 0;
    if (end_ == free_count_) {
      clear();
    } else {
      rebuild_index();
    }
    return gone;
  }
  Item* at(std::size_t place) noexcept { return chunks_[place / kChunk]->at(place % kChunk); }
  const Item* at(std::size_t place) const noexcept { return chunks_[place / kChunk]->at(place % kChunk); }

  // Calls f(place, item) for every indexed or unindexed live entry, in
  // storage order.
  template <class F>
  void for_each_place(F&& f) {
    era_ = 0;  // f may give entries new keys
    for (std::size_t i = 0; i < end_; ++i) {
      Chunk& c = *chunks_[i / kChunk];
      if (c.is_live(i % kChunk)) f(i, *c.at(i % kChunk));
    }
  }

  // Rebuilds the index from the live entries' own keys, after many of them
  // were given new ones (set_key) through for_each_place.
  void rebuild_index() {
    era_ = 0;
    std::fill(slots_.begin(), slots_.end(), Slot{0});
    size_ = 0;
    index_all();
  }

  void clear() noexcept {
    era_ = 0;
    destroy_all();
    chunks_.clear();
    free_top_ = kNoPlace;
    free_count_ = 0;
    slots_.clear();
    end_ = 0;
    size_ = 0;
  }

 private:
  std::size_t mask() const noexcept { return slots_.size() - 1; }
  // The four cells of a 2 x 2 square (rows 2i, 2i+1 by columns 2j, 2j+1)
  // get neighbouring homes, 32 bytes of slots, so that walking a row or a
  // column, or loading either way, touches about half the cache lines it
  // would with every cell on its own; the squares themselves are spread.
  // The home is the hash's low bits.
  static std::uint32_t hash_of(std::uint64_t key) noexcept {
    const std::uint64_t row = key >> 32, col = key & 0xFFFF'FFFFu;
    const std::uint64_t square = ((row >> 1) << 32) | (col >> 1);
    return static_cast<std::uint32_t>((coord::mix(square) << 2) | ((row & 1) << 1) | (col & 1));
  }

  void grow() { rehash(slots_.empty() ? 16 : slots_.size() * 2); }

  // Destroys a live entry whose key is out of the index (or about to be
  // dropped with the whole index). The freed places form a stack threaded
  // through their own room, so that erasing millions of cells allocates
  // nothing.
  void free_place(std::size_t place) noexcept {
    era_ = 0;
    Chunk& c = *chunks_[place / kChunk];
    c.live[place % kChunk / 64] &= ~(std::uint64_t{1} << (place % 64));
    c.at(place % kChunk)->~Item();
    ::new (static_cast<void*>(c.room(place % kChunk))) std::size_t(free_top_);
    free_top_ = place;
    ++free_count_;
  }

  void rehash(std::size_t slots) {
    if (size_ == end_ - free_count_) {
      // Every live entry is indexed: their keys are read in storage order.
      slots_.assign(slots, Slot{0});
      size_ = 0;
      index_all();
      return;
    }
    // Some entries are between unindex and reindex: only the indexed ones
    // go into the new index.
    std::vector<std::size_t> places;
    places.reserve(size_);
    for (const Slot s : slots_) {
      if (s != 0) places.push_back(place_of(s));
    }
    slots_.assign(slots, Slot{0});
    for (const std::size_t place : places) put(hash_of(at(place)->key()), place);
  }

  void index_all() noexcept {
    // The entries are read in storage order, their slots lie in no order
    // the cache can follow: each entry's home is fetched kAhead entries
    // before it is indexed there, in the same order as without the wait.
    constexpr std::size_t kAhead = 16;
    std::array<std::pair<std::uint32_t, std::size_t>, kAhead> waiting;
    std::size_t seen = 0;
    for_each_place([&](std::size_t place, Item& item) {
      const std::uint32_t hash = hash_of(item.key());
      fetch_ahead(slots_.data() + (hash & mask()));
      auto& next = waiting[seen % kAhead];
      if (seen >= kAhead) put(next.first, next.second);
      next = {hash, place};
      ++seen;
    });
    for (std::size_t i = seen > kAhead ? seen - kAhead : 0; i < seen; ++i)
      put(waiting[i % kAhead].first, waiting[i % kAhead].second);
    size_ += seen;
  }

  void put(std::uint32_t hash, std::size_t place) noexcept {
    std::size_t i = hash & mask();
    while (slots_[i] != 0) i = (i + 1) & mask();
    slots_[i] = slot_of(hash, place);
  }

  std::size_t make(std::uint64_t key) {
    std::size_t place;
    if (free_count_ != 0) {
      place = free_top_;
      const unsigned char* room = chunks_[place / kChunk]->room(place % kChunk);
      free_top_ = *std::launder(reinterpret_cast<const std::size_t*>(room));
      --free_count_;
    } else {
      // Places have at most 31 bits in the index; memory runs out long
      // before.
      if (end_ >= kMaxPlaces) throw std::length_error("too many cells in one sheet");
      if (end_ == chunks_.size() * kChunk) chunks_.push_back(std::unique_ptr<Chunk>(new Chunk));
      place = end_++;
    }
    Chunk& c = *chunks_[place / kChunk];
    Item* item = ::new (static_cast<void*>(c.room(place % kChunk))) Item{V{}};
    item->set_key(key);
    c.live[place % kChunk / 64] |= std::uint64_t{1} << (place % 64);
    return place;
  }

  void destroy_all() noexcept {
    if constexpr (!std::is_trivially_destructible_v<Item>) {
      for (std::size_t i = 0; i < end_; ++i) {
        Chunk& c = *chunks_[i / kChunk];
        if (c.is_live(i % kChunk)) c.at(i % kChunk)->~Item();
      }
    }
  }

  void swap(CellTable& o) noexcept {
    std::swap(chunks_, o.chunks_);
    std::swap(free_top_, o.free_top_);
    std::swap(free_count_, o.free_count_);
    std::swap(slots_, o.slots_);
    std::swap(end_, o.end_);
    std::swap(size_, o.size_);
    era_ = 0;
    o.era_ = 0;
  }

  std::vector<std::unique_ptr<Chunk>> chunks_;
  // The last freed place (kNoPlace when none), whose room holds the place
  // freed before it, and so on: free_count_ of them.
  std::size_t free_top_ = kNoPlace;
  std::size_t free_count_ = 0;
  std::vector<Slot> slots_;
  std::size_t end_ = 0;   // places handed out, live or freed
  std::size_t size_ = 0;  // live entries
  // 0 until asked for, and again after each change that ends a spell.
  mutable std::uint64_t era_ = 0;
};

}  // namespace engine_formula::engine

template <class V>
struct std::tuple_size<engine_formula::engine::CellItem<V>>
    : std::integral_constant<std::size_t, 2> {};
template <class V>
struct std::tuple_element<0, engine_formula::engine::CellItem<V>> {
  using type = std::uint64_t;
};
template <class V>
struct std::tuple_element<1, engine_formula::engine::CellItem<V>> {
  using type = V;
};
