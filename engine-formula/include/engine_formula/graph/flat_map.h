// FlatMap and FlatSet: open-addressing hash tables with linear probing for
// small trivially copyable keys (cells, packed block keys, sheet ids). The
// graph probes them once per edge on every recalculation, where node-based
// maps spend their time in the allocator and in cache misses.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine_formula/value/coord.h"

namespace engine_formula::graph {

struct CellKey;

// Spreads a key over the word; slots are taken from the low bits, so the
// finaliser must mix the high bits down. Cells (and packed row << 32 | col
// keys) are spread by runs of eight rows: the run lands anywhere, its rows
// on neighbouring slots, so that a column registered or walked top to bottom
// misses the cache once a run rather than once a cell. The low three bits
// pick the slot in the group of eight (the sub-table, see FlatMap::phys):
// the row within its run, turned by the run's own hash, so that rows taken
// at a stride (every other row, every eighth) still spread over all eight.
struct KeyHash {
  std::size_t operator()(std::uint64_t k) const noexcept {
    const std::uint64_t m = coord::mix(k & ~(std::uint64_t{7} << 32));
    return (m & ~std::size_t{7}) | (((k >> 32) + (m >> 61)) & 7);
  }
  std::size_t operator()(std::uint32_t k) const noexcept { return coord::mix(k); }
  std::size_t operator()(const SheetId& s) const noexcept { return coord::mix(s.id); }
  std::size_t operator()(const CellCoord& c) const noexcept {
    const std::uint64_t k = (std::uint64_t{c.row & ~7u} << 32 | c.col) ^ (std::uint64_t{c.sheet.id} * 0x9E3779B97F4A7C15ULL);
    const std::uint64_t m = coord::mix(k);
    return (m & ~std::size_t{7}) | ((c.row + (m >> 61)) & 7);
  }
  std::size_t operator()(const CellKey& k) const noexcept;
};

// A grid cell in one word: the sheet in the top 30 bits, the row in the next
// 20 and the column in the low 14, so that a table keyed by cells takes 8
// bytes a key rather than 12. Hashed as the cell itself, so a table keyed
// by it lists its cells in the order one keyed by cells would.
struct CellKey {
  std::uint64_t bits = 0;

  static constexpr unsigned kColBits = 14, kRowBits = 20;
  static_assert(MAX_COLS == 1u << kColBits && MAX_ROWS == 1u << kRowBits);
  // Whether the cell has a key: a cell of the grid on a sheet below 2^30 - 1
  // (the last one of all would be the empty slot's).
  static constexpr bool fits(const CellCoord& c) noexcept {
    return c.sheet.id < (std::uint32_t{1} << 30) - 1 && c.row < MAX_ROWS && c.col < MAX_COLS;
  }
  CellKey() = default;
  constexpr explicit CellKey(std::uint64_t b) noexcept : bits(b) {}
  // The cell must fit.
  constexpr CellKey(const CellCoord& c) noexcept
      : bits(std::uint64_t{c.sheet.id} << (kRowBits + kColBits) | std::uint64_t{c.row} << kColBits | c.col) {}
  constexpr operator CellCoord() const noexcept {
    return CellCoord{SheetId{static_cast<std::uint32_t>(bits >> (kRowBits + kColBits))},
                     static_cast<std::uint32_t>(bits >> kColBits) & (MAX_ROWS - 1),
                     static_cast<std::uint32_t>(bits) & (MAX_COLS - 1)};
  }
  friend constexpr bool operator==(const CellKey&, const CellKey&) = default;
};

inline std::size_t KeyHash::operator()(const CellKey& k) const noexcept {
  return (*this)(static_cast<CellCoord>(k));
}

// The key that marks an empty slot, one per key type; no real key takes it
// (rows, columns and block numbers stay far below it, and sheet ids are
// indices into the workbook's sheets). Lookups of it find nothing and
// inserting it throws, so the flag of a slot costs no room and no second
// memory access beside the key.
template <typename K>
struct EmptyKey;
template <>
struct EmptyKey<std::uint64_t> {
  static constexpr std::uint64_t value() noexcept { return UINT64_MAX; }
};
template <>
struct EmptyKey<std::uint32_t> {
  static constexpr std::uint32_t value() noexcept { return UINT32_MAX; }
};
template <>
struct EmptyKey<SheetId> {
  static constexpr SheetId value() noexcept { return SheetId{UINT32_MAX}; }
};
template <>
struct EmptyKey<CellCoord> {
  static constexpr CellCoord value() noexcept { return CellCoord{SheetId{UINT32_MAX}, UINT32_MAX, UINT32_MAX}; }
};
template <>
struct EmptyKey<CellKey> {
  static constexpr CellKey value() noexcept { return CellKey(UINT64_MAX); }
};
template <>
struct EmptyKey<RangeRef> {
  static constexpr RangeRef value() noexcept {
    return RangeRef(SheetId{UINT32_MAX}, UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX);
  }
};

// Iteration order is the slot order: callers that list keys sort them.
// Erasing moves later entries of a probe run back (no tombstones), so an
// iterator is invalid after any insertion or erasure.
template <typename K, typename V, typename Hash = KeyHash>
class FlatMap {
  static_assert(std::is_trivially_copyable_v<K>);

 public:
  struct Slot {
    K first;
    V second;
  };

  template <bool Const>
  class Iter {
    using Owner = std::conditional_t<Const, const FlatMap, FlatMap>;

   public:
    Iter(Owner* m, std::size_t i) noexcept : m_(m), i_(i) { skip(); }
    auto& operator*() const noexcept { return m_->slots_[i_]; }
    auto* operator->() const noexcept { return &m_->slots_[i_]; }
    Iter& operator++() noexcept {
      ++i_;
      skip();
      return *this;
    }
    friend bool operator==(const Iter& a, const Iter& b) noexcept { return a.i_ == b.i_; }
    std::size_t index() const noexcept { return i_; }

   private:
    void skip() noexcept {
      while (i_ < m_->slots_.size() && m_->slots_[i_].first == kEmpty) ++i_;
    }
    Owner* m_;
    std::size_t i_;
  };
  using iterator = Iter<false>;
  using const_iterator = Iter<true>;

  FlatMap() = default;
  FlatMap(const FlatMap&) = default;
  FlatMap& operator=(const FlatMap&) = default;
  // A map moved from is empty.
  FlatMap(FlatMap&& o) noexcept
      : slots_(std::move(o.slots_)),
        size_(std::exchange(o.size_, 0)),
        mask_(std::exchange(o.mask_, 0)),
        shift_(std::exchange(o.shift_, 0)) {
    o.slots_.clear();
  }
  FlatMap& operator=(FlatMap&& o) noexcept {
    if (this != &o) {
      slots_ = std::move(o.slots_);
      o.slots_.clear();
      size_ = std::exchange(o.size_, 0);
      mask_ = std::exchange(o.mask_, 0);
      shift_ = std::exchange(o.shift_, 0);
    }
    return *this;
  }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  // The entries it holds without growing.
  std::size_t capacity() const noexcept { return slots_.size() / 8 * 7; }

  iterator begin() noexcept { return iterator(this, 0); }
  iterator end() noexcept { return iterator(this, slots_.size()); }
  const_iterator begin() const noexcept { return const_iterator(this, 0); }
  const_iterator end() const noexcept { return const_iterator(this, slots_.size()); }

  void clear() noexcept {
    slots_.clear();
    size_ = 0;
    mask_ = 0;
  }

  // Room for `n` entries without growing.
  void reserve(std::size_t n) {
    std::size_t cap = 16;
    while (cap * 7 / 8 < n) cap *= 2;
    if (cap > slots_.size()) rehash(cap);
  }

  iterator find(const K& key) noexcept {
    const std::size_t i = locate(key);
    return iterator(this, i == kNone ? slots_.size() : i);
  }
  const_iterator find(const K& key) const noexcept {
    const std::size_t i = locate(key);
    return const_iterator(this, i == kNone ? slots_.size() : i);
  }
  bool contains(const K& key) const noexcept { return locate(key) != kNone; }

  // The value under `key`, default-constructed when new.
  V& operator[](const K& key) { return slots_[insert_slot(key).first].second; }

  // Inserts when absent; true when it did.
  std::pair<iterator, bool> try_emplace(const K& key, V value = V()) {
    const auto [i, fresh] = insert_slot(key);
    if (fresh) slots_[i].second = std::move(value);
    return {iterator(this, i), fresh};
  }
  void insert_or_assign(const K& key, V value) {
    slots_[insert_slot(key).first].second = std::move(value);
  }

  bool erase(const K& key) {
    const std::size_t i = locate(key);
    if (i == kNone) return false;
    erase_slot(i);
    return true;
  }
  void erase(iterator it) { erase_slot(it.index()); }

 private:
  static constexpr std::size_t kNone = SIZE_MAX;
  static constexpr K kEmpty = EmptyKey<K>::value();

  std::size_t home(const K& key) const noexcept {
    const std::size_t h = Hash{}(key);
    return ((h & 7) << shift_) | ((h >> 3) & (mask_ >> 3));
  }
  // Probing walks probe numbers; `phys` maps one to its slot and `probe_of`
  // back. Probe numbers run through sub-table 0 (slots 0, 8, 16, ...), then
  // sub-table 1 (slots 1, 9, 17, ...) and so on, so one step of a probe
  // moves to the next group of eight slots, not to the neighbour slot. Keys
  // hashed in runs fill whole groups; with single-slot steps a run colliding
  // with another group would walk past all of that group's slots, eight
  // times the work of the collision itself. A full sub-table spills into
  // the next one, so every slot stays reachable whatever the spread of the
  // low hash bits.
  std::size_t phys(std::size_t v) const noexcept { return ((v & (mask_ >> 3)) << 3) | (v >> shift_); }
  std::size_t probe_of(std::size_t p) const noexcept { return ((p & 7) << shift_) | (p >> 3); }

  std::size_t locate(const K& key) const noexcept {
    if (size_ == 0 || key == kEmpty) return kNone;
    for (std::size_t v = home(key);; v = (v + 1) & mask_) {
      const std::size_t i = phys(v);
      if (slots_[i].first == key) return i;
      if (slots_[i].first == kEmpty) return kNone;
    }
  }

  std::pair<std::size_t, bool> insert_slot(const K& key) {
    if (key == kEmpty) throw std::invalid_argument("flat map: the empty-slot key cannot be stored");
    if ((size_ + 1) * 8 > slots_.size() * 7) rehash(slots_.empty() ? 16 : slots_.size() * 2);
    std::size_t v = home(key);
    std::size_t i = phys(v);
    for (; slots_[i].first != kEmpty; v = (v + 1) & mask_, i = phys(v)) {
      if (slots_[i].first == key) return {i, false};
    }
    slots_[i].first = key;
    slots_[i].second = V();
    ++size_;
    return {i, true};
  }

  // Backward-shift deletion along the probe numbers: every later entry of
  // the run whose home lies cyclically at or before the hole moves into it.
  void erase_slot(std::size_t hole_p) {
    std::size_t hole = probe_of(hole_p);
    std::size_t j = hole;
    for (;;) {
      j = (j + 1) & mask_;
      Slot& sj = slots_[phys(j)];
      if (sj.first == kEmpty) break;
      const std::size_t h = home(sj.first);
      const bool movable = hole <= j ? (h <= hole || h > j) : (h <= hole && h > j);
      if (movable) {
        Slot& sh = slots_[phys(hole)];
        sh.first = sj.first;
        sh.second = std::move(sj.second);
        hole = j;
      }
    }
    slots_[phys(hole)].first = kEmpty;
    slots_[phys(hole)].second = V();
    --size_;
  }

  void rehash(std::size_t cap) {
    std::vector<Slot> old_slots = std::move(slots_);
    if constexpr (std::is_copy_constructible_v<V>) {
      // One pass over the fresh memory instead of zeroing it first.
      slots_ = std::vector<Slot>(cap, Slot{kEmpty, V()});
    } else {
      slots_ = std::vector<Slot>(cap);
      for (Slot& slot : slots_) slot.first = kEmpty;
    }
    mask_ = cap - 1;
    shift_ = static_cast<unsigned>(std::countr_zero(cap)) - 3;
    for (Slot& old : old_slots) {
      if (old.first == kEmpty) continue;
      std::size_t v = home(old.first);
      while (slots_[phys(v)].first != kEmpty) v = (v + 1) & mask_;
      slots_[phys(v)].first = old.first;
      slots_[phys(v)].second = std::move(old.second);
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
  std::size_t mask_ = 0;
  // log2 of the slot count, less three: the probe number's sub-table bits.
  unsigned shift_ = 0;
};

// A set of keys on the same table.
template <typename K, typename Hash = KeyHash>
class FlatSet {
 public:
  struct Unit {};
  std::size_t size() const noexcept { return map_.size(); }
  bool empty() const noexcept { return map_.empty(); }
  void reserve(std::size_t n) { map_.reserve(n); }
  void clear() noexcept { map_.clear(); }
  // True when the key was not there yet.
  bool insert(const K& key) { return map_.try_emplace(key).second; }
  bool contains(const K& key) const noexcept { return map_.contains(key); }
  bool erase(const K& key) { return map_.erase(key); }

 private:
  FlatMap<K, Unit, Hash> map_;
};

}  // namespace engine_formula::graph
