// SheetIndex: the reverse index of one sheet, from cells and blocks of cells
// to the formulas that read them. Private to the dependency graph.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine_formula/graph/flat_map.h"
#include "engine_formula/value/coord.h"

namespace engine_formula::graph {

// A range precedent and the formula cell that owns it.
struct RangeEntry {
  RangeRef range;
  CellCoord formula;
  friend bool operator==(const RangeEntry&, const RangeEntry&) = default;
};

struct RangeEntryHash {
  std::size_t operator()(const RangeEntry& e) const noexcept {
    return coord::mix(coord::hash_value(e.range) ^ (coord::hash_value(e.formula) << 1));
  }
};

// An unordered list of distinct items with O(1) removal: small lists are
// scanned, long ones get a position map, because one popular cell may be
// read by a hundred thousand formulas and each removal must not rescan them.
// Most cells are read by one formula, so a single item is held inline and
// the list allocates only from the second.
// Order is irrelevant: every query result is sorted afterwards.
template <typename T, typename Hash = KeyHash>
class Bucket {
 public:
  Bucket() = default;
  Bucket(Bucket&&) noexcept = default;
  Bucket& operator=(Bucket&&) noexcept = default;
  Bucket(const Bucket& o) : one_(o.one_), count_(o.count_) {
    if (o.many_) many_ = std::make_unique<Many>(*o.many_);
  }
  Bucket& operator=(const Bucket& o) {
    if (this != &o) *this = Bucket(o);
    return *this;
  }

  void add(const T& item) {
    if (count_ == 0) {
      one_ = item;
      count_ = 1;
      return;
    }
    if (count_ == 1) {
      many_ = std::make_unique<Many>();
      many_->items.reserve(2);
      many_->items.push_back(one_);
    }
    std::vector<T>& items = many_->items;
    auto& pos = many_->pos;
    items.push_back(item);
    count_ = static_cast<std::uint32_t>(items.size());
    if (!pos.empty()) {
      pos.try_emplace(item, items.size() - 1);
    } else if (items.size() > kScanLimit) {
      for (std::size_t i = 0; i < items.size(); ++i) pos.try_emplace(items[i], i);
    }
  }
  void remove(const T& item) {
    if (count_ <= 1) {
      if (count_ == 1 && one_ == item) count_ = 0;
      return;
    }
    std::vector<T>& items = many_->items;
    auto& pos = many_->pos;
    std::size_t i = items.size();
    if (!pos.empty()) {
      auto it = pos.find(item);
      if (it == pos.end()) return;
      i = it->second;
      pos.erase(it);
    } else {
      for (std::size_t k = 0; k < items.size(); ++k) {
        if (items[k] == item) {
          i = k;
          break;
        }
      }
      if (i == items.size()) return;
    }
    if (i + 1 != items.size()) {
      items[i] = items.back();
      if (!pos.empty()) pos[items[i]] = i;
    }
    items.pop_back();
    if (items.size() <= kScanLimit / 2) pos.clear();
    count_ = static_cast<std::uint32_t>(items.size());
    if (count_ == 1) {
      one_ = items[0];
      many_.reset();
    }
  }
  bool empty() const noexcept { return count_ == 0; }
  std::span<const T> items() const noexcept {
    if (count_ == 1) return std::span<const T>(&one_, 1);
    if (count_ == 0) return {};
    return std::span<const T>(many_->items);
  }

 private:
  static constexpr std::size_t kScanLimit = 16;
  // From the second item on: the list, and past kScanLimit items the
  // position of each. Held out of line, so that the common bucket (one
  // reader) is its item, a count and a null pointer.
  struct Many {
    std::vector<T> items;
    FlatMap<T, std::size_t, Hash> pos;
  };
  T one_{};
  std::uint32_t count_ = 0;
  std::unique_ptr<Many> many_;
};

using CellBucket = Bucket<CellCoord>;
using RangeBucket = Bucket<RangeEntry, RangeEntryHash>;

struct RangeHash {
  std::size_t operator()(const RangeRef& r) const noexcept { return coord::hash_value(r); }
};

// Range entries grouped by their range: a query tests each distinct range
// once, however many formulas read it (ten thousand lookups into one table
// would otherwise cost ten thousand tests per cell asked about). The cell
// query of many distinct ranges (running totals `A$1:A{r}`, each lookup
// into its own table) goes through an interval tree over their rows, built
// once the groups have been scanned a few times since they last changed, so
// that a load interleaving registrations and queries never rebuilds it more
// often than it scans.
class RangeGroups {
 public:
  void add(const RangeEntry& e) {
    groups_[e.range].add(e.formula);
    changed();
  }
  void remove(const RangeEntry& e) {
    auto it = groups_.find(e.range);
    if (it == groups_.end()) return;
    it->second.remove(e.formula);
    if (it->second.empty()) {
      groups_.erase(it);
      changed();
    }
  }
  bool empty() const noexcept { return groups_.empty(); }
  // Appends the formulas of every range that `keep` accepts.
  template <class Keep>
  void collect(Keep&& keep, std::vector<CellCoord>& out) const {
    for (const auto& [range, formulas] : groups_) {
      if (keep(range)) out.insert(out.end(), formulas.items().begin(), formulas.items().end());
    }
  }
  // Appends the formulas of every range that holds the cell.
  void collect_containing(const CellCoord& x, std::vector<CellCoord>& out) const {
    if (tree_.stale && (groups_.size() < kTreeGroups || ++tree_.scans < kScansBeforeTree)) {
      collect([&](const RangeRef& r) { return r.contains(x); }, out);
      return;
    }
    if (tree_.stale) build();
    std::uint32_t n = tree_.nodes.empty() ? kNone : 0;
    while (n != kNone) {
      const Node& node = tree_.nodes[n];
      if (x.row < node.center) {
        // Every range here reaches the center: those starting by the row hold it.
        for (std::uint32_t i = node.begin; i < node.end; ++i) {
          const Item& it = tree_.items[tree_.by_start[i]];
          if (it.range.r0 > x.row) break;
          take(it, x, out);
        }
        n = node.left;
      } else {
        for (std::uint32_t i = node.begin; i < node.end; ++i) {
          const Item& it = tree_.items[tree_.by_end[i]];
          if (it.range.r1 < x.row) break;
          take(it, x, out);
        }
        n = x.row == node.center ? kNone : node.right;
      }
    }
  }

 private:
  static constexpr std::size_t kTreeGroups = 32;
  static constexpr std::uint32_t kScansBeforeTree = 8;
  static constexpr std::uint32_t kNone = UINT32_MAX;
  struct Item {
    RangeRef range;
    const CellBucket* formulas;
  };
  // The ranges reaching `center`, in by_start[begin, end) by first row
  // ascending and in by_end[begin, end) by last row descending; ranges
  // wholly above it under `left`, wholly below under `right`.
  struct Node {
    std::uint32_t center = 0;
    std::uint32_t begin = 0, end = 0;
    std::uint32_t left = kNone, right = kNone;
  };
  struct Tree {
    bool stale = true;
    std::uint32_t scans = 0;
    std::vector<Item> items;
    std::vector<std::uint32_t> by_start, by_end;
    std::vector<Node> nodes;
  };

  void changed() noexcept {
    tree_.stale = true;
    tree_.scans = 0;
  }
  static void take(const Item& it, const CellCoord& x, std::vector<CellCoord>& out) {
    if (it.range.c0 <= x.col && x.col <= it.range.c1) {
      out.insert(out.end(), it.formulas->items().begin(), it.formulas->items().end());
    }
  }
  void build() const {
    Tree& t = tree_;
    t.items.clear();
    t.nodes.clear();
    t.by_start.clear();
    t.by_end.clear();
    for (const auto& [range, formulas] : groups_) t.items.push_back(Item{range, &formulas});
    std::vector<std::uint32_t> all(t.items.size());
    for (std::uint32_t i = 0; i < all.size(); ++i) all[i] = i;
    t.by_start.reserve(all.size());
    t.by_end.reserve(all.size());
    if (!all.empty()) place(std::move(all));
    t.stale = false;
  }
  // Builds the node of these items (none empty); its index. The center is
  // the median of the items' middle rows, so each side holds at most half.
  std::uint32_t place(std::vector<std::uint32_t> ids) const {
    Tree& t = tree_;
    auto mid = [&](std::uint32_t i) {
      const RangeRef& r = t.items[i].range;
      return r.r0 + (r.r1 - r.r0) / 2;
    };
    const auto half = ids.begin() + static_cast<std::ptrdiff_t>(ids.size() / 2);
    std::nth_element(ids.begin(), half, ids.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return mid(a) < mid(b); });
    const std::uint32_t center = mid(*half);
    std::vector<std::uint32_t> above, here, below;
    for (const std::uint32_t i : ids) {
      const RangeRef& r = t.items[i].range;
      (r.r1 < center ? above : r.r0 > center ? below : here).push_back(i);
    }
    ids = std::vector<std::uint32_t>();
    const auto n = static_cast<std::uint32_t>(t.nodes.size());
    t.nodes.push_back(Node{center, static_cast<std::uint32_t>(t.by_start.size()), 0, kNone, kNone});
    std::sort(here.begin(), here.end(), [&](std::uint32_t a, std::uint32_t b) {
      return t.items[a].range.r0 < t.items[b].range.r0;
    });
    t.by_start.insert(t.by_start.end(), here.begin(), here.end());
    std::sort(here.begin(), here.end(), [&](std::uint32_t a, std::uint32_t b) {
      return t.items[a].range.r1 > t.items[b].range.r1;
    });
    t.by_end.insert(t.by_end.end(), here.begin(), here.end());
    t.nodes[n].end = static_cast<std::uint32_t>(t.by_start.size());
    if (!above.empty()) {
      const std::uint32_t l = place(std::move(above));
      t.nodes[n].left = l;
    }
    if (!below.empty()) {
      const std::uint32_t r = place(std::move(below));
      t.nodes[n].right = r;
    }
    return n;
  }

  FlatMap<RangeRef, CellBucket, RangeHash> groups_;
  mutable Tree tree_;
};

// Where a range goes. Small ranges (at most 16 blocks of 64 x 64) go to
// blocks, tall ones over at most 16 column blocks to bands; the rest, which
// a plain list would make every lookup scan, go to the coarsest-fitting
// level of a pyramid of larger square blocks (256, 1024, ... cells wide)
// where they again touch at most 16 blocks. Anything beyond the grid lands
// in the overflow list.
inline constexpr std::uint32_t kBlock = 64;
inline constexpr std::uint32_t kMaxBlocks = 16;
inline constexpr int kWideLevels = 6;

constexpr std::uint32_t wide_block_size(int level) noexcept {
  return kBlock << (2 * (level + 1));  // 256, 1024, ..., 262144
}
constexpr std::uint64_t block_key(std::uint32_t rb, std::uint32_t cb) noexcept {
  return (std::uint64_t{rb} << 32) | cb;
}

struct Placement {
  enum class Kind { Block, Band, Wide, Overflow } kind;
  int level = 0;  // for Wide
};

inline Placement place(const RangeRef& r) noexcept {
  const std::uint64_t rbs = r.r1 / kBlock - r.r0 / kBlock + 1;
  const std::uint64_t cbs = r.c1 / kBlock - r.c0 / kBlock + 1;
  if (rbs * cbs <= kMaxBlocks) return {Placement::Kind::Block};
  if (cbs <= kMaxBlocks) return {Placement::Kind::Band};
  for (int level = 0; level < kWideLevels; ++level) {
    const std::uint32_t s = wide_block_size(level);
    const std::uint64_t n = std::uint64_t{r.r1 / s - r.r0 / s + 1} * (r.c1 / s - r.c0 / s + 1);
    if (n <= kMaxBlocks) return {Placement::Kind::Wide, level};
  }
  return {Placement::Kind::Overflow};
}

constexpr std::uint64_t cell_key(std::uint32_t row, std::uint32_t col) noexcept {
  return (std::uint64_t{row} << 32) | col;
}

class SheetIndex {
 public:
  FlatMap<std::uint64_t, CellBucket> by_cell;    // cell_key(row, col)
  FlatMap<std::uint64_t, RangeBucket> by_block;  // block_key(row block, col block)
  FlatMap<std::uint32_t, RangeGroups> by_band;   // column block
  std::array<FlatMap<std::uint64_t, RangeBucket>, kWideLevels> wide;
  RangeBucket overflow;
  // The formulas reading a whole column (whole_cols) or a whole row
  // (whole_rows) of this sheet, each listed once: what they read is cut to
  // the used range, so they depend on its extent.
  CellBucket whole_cols;
  CellBucket whole_rows;

  bool empty() const noexcept {
    if (!by_cell.empty() || !by_block.empty() || !by_band.empty() || !overflow.empty() ||
        !whole_cols.empty() || !whole_rows.empty()) {
      return false;
    }
    for (const auto& level : wide) {
      if (!level.empty()) return false;
    }
    return true;
  }
};

}  // namespace engine_formula::graph
