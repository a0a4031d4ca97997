// SheetIndex: the reverse index of one sheet, from cells and blocks of cells
// to the formulas that read them. Private to the dependency graph.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "engine_formula/graph/flat_map.h"
#include "engine_formula/value/coord.h"

namespace engine_formula::graph {

// An unordered list of distinct items with O(1) removal: short lists are
// scanned, long ones get a position map, because one popular cell may be
// read by a hundred thousand formulas and each removal must not rescan them.
// Order is irrelevant: every query result is sorted afterwards.
template <typename T, typename Hash = KeyHash>
struct ItemList {
  std::vector<T> items;
  // Past kScanLimit items, the position of each.
  FlatMap<T, std::size_t, Hash> pos;

  static constexpr std::size_t kScanLimit = 16;

  void add(const T& item) {
    items.push_back(item);
    if (!pos.empty()) {
      pos.try_emplace(item, items.size() - 1);
    } else if (items.size() > kScanLimit) {
      for (std::size_t i = 0; i < items.size(); ++i) pos.try_emplace(items[i], i);
    }
  }
  // False when the item is not listed.
  bool remove(const T& item) {
    std::size_t i = items.size();
    if (!pos.empty()) {
      auto it = pos.find(item);
      if (it == pos.end()) return false;
      i = it->second;
      pos.erase(it);
    } else {
      for (std::size_t k = 0; k < items.size(); ++k) {
        if (items[k] == item) {
          i = k;
          break;
        }
      }
      if (i == items.size()) return false;
    }
    if (i + 1 != items.size()) {
      items[i] = items.back();
      if (!pos.empty()) pos[items[i]] = i;
    }
    items.pop_back();
    if (items.size() <= kScanLimit / 2) pos.clear();
    return true;
  }
};

// An ItemList that most often holds one item: the single item is held
// inline and the list allocates only from the second; the pointer to the
// out-of-line list shares the inline item's bytes, so a bucket of ids is
// 16 bytes.
template <typename T, typename Hash = KeyHash>
class Bucket {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  Bucket() = default;
  Bucket(Bucket&& o) noexcept : count_(o.count_) {
    std::memcpy(store_, o.store_, sizeof(store_));
    o.count_ = 0;
  }
  Bucket& operator=(Bucket&& o) noexcept {
    if (this != &o) {
      drop();
      count_ = o.count_;
      std::memcpy(store_, o.store_, sizeof(store_));
      o.count_ = 0;
    }
    return *this;
  }
  Bucket(const Bucket& o) : count_(o.count_) {
    if (o.count_ >= 2) {
      set_many(new Many(*o.many()));
    } else {
      std::memcpy(store_, o.store_, sizeof(store_));
    }
  }
  Bucket& operator=(const Bucket& o) {
    if (this != &o) *this = Bucket(o);
    return *this;
  }
  ~Bucket() { drop(); }

  void add(const T& item) {
    if (count_ == 0) {
      set_one(item);
      count_ = 1;
      return;
    }
    if (count_ == 1) {
      auto* m = new Many();
      m->items.reserve(2);
      m->items.push_back(one());
      set_many(m);
    }
    Many& m = *many();
    m.add(item);
    count_ = static_cast<std::uint32_t>(m.items.size());
  }
  void remove(const T& item) {
    if (count_ <= 1) {
      if (count_ == 1 && one() == item) count_ = 0;
      return;
    }
    Many& m = *many();
    if (!m.remove(item)) return;
    count_ = static_cast<std::uint32_t>(m.items.size());
    if (count_ == 1) {
      const T last = m.items[0];
      delete &m;
      set_one(last);
    }
  }
  bool empty() const noexcept { return count_ == 0; }
  std::span<const T> items() const noexcept {
    if (count_ == 1) return std::span<const T>(std::launder(reinterpret_cast<const T*>(store_)), 1);
    if (count_ == 0) return {};
    return std::span<const T>(many()->items);
  }

 private:
  using Many = ItemList<T, Hash>;
  T one() const noexcept {
    T t;
    std::memcpy(&t, store_, sizeof(T));
    return t;
  }
  void set_one(const T& t) noexcept { ::new (static_cast<void*>(store_)) T(t); }
  Many* many() const noexcept {
    Many* m;
    std::memcpy(&m, store_, sizeof(m));
    return m;
  }
  void set_many(Many* m) noexcept { std::memcpy(store_, &m, sizeof(m)); }
  void drop() noexcept {
    if (count_ >= 2) delete many();
    count_ = 0;
  }

  std::uint32_t count_ = 0;
  alignas(alignof(T)) unsigned char store_[sizeof(T) > sizeof(void*) ? sizeof(T) : sizeof(void*)] = {};
};

// The formulas reading one cell of a sheet, in one word. Most cells are
// read by one formula of their own sheet, and that reader is held in the
// word itself as its column and row (the top bit clear: columns stay far
// below 2^31). Anything else (two readers or more, a reader on another
// sheet) goes to an out-of-line list, whose address the word holds with
// the top bit set; the top bit alone is the empty set. A slot of the
// cell index is therefore 16 bytes, four to a cache line.
class CellReaders {
 public:
  CellReaders() = default;
  CellReaders(CellReaders&& o) noexcept : word_(std::exchange(o.word_, kBoxed)) {}
  CellReaders& operator=(CellReaders&& o) noexcept {
    if (this != &o) {
      drop();
      word_ = std::exchange(o.word_, kBoxed);
    }
    return *this;
  }
  CellReaders(const CellReaders& o) : word_(o.word_) {
    if (const List* l = o.list()) word_ = boxed(new List(*l));
  }
  CellReaders& operator=(const CellReaders& o) {
    if (this != &o) *this = CellReaders(o);
    return *this;
  }
  ~CellReaders() { drop(); }

  // `sheet` is the sheet of the indexed cell (the index's own).
  void add(const CellCoord& reader, SheetId sheet) {
    if (word_ == kBoxed) {
      if (inlinable(reader, sheet)) {
        word_ = packed(reader);
        return;
      }
      auto* l = new List();
      l->add(reader);
      word_ = boxed(l);
      return;
    }
    List* l = list();
    if (l == nullptr) {
      l = new List();
      l->items.reserve(2);
      l->items.push_back(unpacked(word_, sheet));
      word_ = boxed(l);
    }
    l->add(reader);
  }
  void remove(const CellCoord& reader, SheetId sheet) {
    if (word_ == kBoxed) return;
    List* l = list();
    if (l == nullptr) {
      if (unpacked(word_, sheet) == reader) word_ = kBoxed;
      return;
    }
    if (!l->remove(reader)) return;
    if (l->items.empty()) {
      delete l;
      word_ = kBoxed;
    } else if (l->items.size() == 1 && inlinable(l->items[0], sheet)) {
      word_ = packed(l->items[0]);
      delete l;
    }
  }
  bool empty() const noexcept { return word_ == kBoxed; }
  // Appends the readers to `out`.
  void append_to(std::vector<CellCoord>& out, SheetId sheet) const {
    if (word_ == kBoxed) return;
    if (const List* l = list()) {
      out.insert(out.end(), l->items.begin(), l->items.end());
    } else {
      out.push_back(unpacked(word_, sheet));
    }
  }

 private:
  using List = ItemList<CellCoord>;
  static constexpr std::uint64_t kBoxed = std::uint64_t{1} << 63;

  static bool inlinable(const CellCoord& c, SheetId sheet) noexcept {
    return c.sheet == sheet && c.col < (std::uint32_t{1} << 31);
  }
  static std::uint64_t packed(const CellCoord& c) noexcept { return std::uint64_t{c.col} << 32 | c.row; }
  static CellCoord unpacked(std::uint64_t w, SheetId sheet) noexcept {
    return CellCoord{sheet, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(w >> 32)};
  }
  static std::uint64_t boxed(List* l) noexcept { return reinterpret_cast<std::uintptr_t>(l) | kBoxed; }
  List* list() const noexcept {
    if ((word_ & kBoxed) == 0) return nullptr;
    return reinterpret_cast<List*>(static_cast<std::uintptr_t>(word_ & ~kBoxed));
  }
  void drop() noexcept {
    delete list();
    word_ = kBoxed;
  }

  std::uint64_t word_ = kBoxed;
};

// Ids of distinct ranges (see SheetIndex::ranges).
using IdBucket = Bucket<std::uint32_t>;

struct RangeHash {
  std::size_t operator()(const RangeRef& r) const noexcept { return coord::hash_value(r); }
};

// One distinct range read on a sheet and every formula reading it, each
// once; a formula's precedent holds its place in `readers`, so that taking
// one reader out of a range read by twenty thousand formulas is a swap.
struct RangeNode {
  RangeRef range;
  std::vector<CellCoord> readers;
};

// Distinct ranges grouped in one band: a query tests each range once,
// however many formulas read it (ten thousand lookups into one table would
// otherwise cost ten thousand tests per cell asked about). The cell query of
// many distinct ranges (running totals `A$1:A{r}`, each lookup into its own
// table) goes through an interval tree over their rows, built once the
// groups have been scanned a few times since they last changed, so that a
// load interleaving registrations and queries never rebuilds it more often
// than it scans.
class RangeGroups {
 public:
  void add(std::uint32_t id) {
    ids_.add(id);
    changed();
  }
  void remove(std::uint32_t id) {
    ids_.remove(id);
    changed();
  }
  bool empty() const noexcept { return ids_.empty(); }
  // Appends the readers of every range that `keep` accepts.
  template <class Keep>
  void collect(const std::vector<RangeNode>& nodes, Keep&& keep, std::vector<CellCoord>& out) const {
    for (const std::uint32_t id : ids_.items()) {
      const RangeNode& n = nodes[id];
      if (keep(n.range)) out.insert(out.end(), n.readers.begin(), n.readers.end());
    }
  }
  // Appends the readers of every range that holds the cell.
  void collect_containing(const std::vector<RangeNode>& nodes, const CellCoord& x,
                          std::vector<CellCoord>& out) const {
    if (tree_.stale && (ids_.items().size() < kTreeGroups || ++tree_.scans < kScansBeforeTree)) {
      collect(nodes, [&](const RangeRef& r) { return r.contains(x); }, out);
      return;
    }
    if (tree_.stale) build(nodes);
    std::uint32_t n = tree_.nodes.empty() ? kNone : 0;
    while (n != kNone) {
      const Node& node = tree_.nodes[n];
      if (x.row < node.center) {
        // Every range here reaches the center: those starting by the row hold it.
        for (std::uint32_t i = node.begin; i < node.end; ++i) {
          const Item& it = tree_.items[tree_.by_start[i]];
          if (it.range.r0 > x.row) break;
          take(nodes, it, x, out);
        }
        n = node.left;
      } else {
        for (std::uint32_t i = node.begin; i < node.end; ++i) {
          const Item& it = tree_.items[tree_.by_end[i]];
          if (it.range.r1 < x.row) break;
          take(nodes, it, x, out);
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
    std::uint32_t id;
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
  static void take(const std::vector<RangeNode>& nodes, const Item& it, const CellCoord& x,
                   std::vector<CellCoord>& out) {
    if (it.range.c0 <= x.col && x.col <= it.range.c1) {
      const auto& readers = nodes[it.id].readers;
      out.insert(out.end(), readers.begin(), readers.end());
    }
  }
  void build(const std::vector<RangeNode>& nodes) const {
    Tree& t = tree_;
    t.items.clear();
    t.nodes.clear();
    t.by_start.clear();
    t.by_end.clear();
    for (const std::uint32_t id : ids_.items()) t.items.push_back(Item{nodes[id].range, id});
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

  IdBucket ids_;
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
  explicit SheetIndex(SheetId s) noexcept : sheet(s) {}

  // The sheet indexed: the readers in `by_cell` are told it to keep those
  // on this sheet in their own word.
  SheetId sheet;
  FlatMap<std::uint64_t, CellReaders> by_cell;  // cell_key(row, col)
  // Every distinct range read on this sheet, by id; `range_ids` finds the
  // id of a range, and freed ids are reused. The spatial maps below list
  // range ids, each range once however many formulas read it.
  std::vector<RangeNode> ranges;
  FlatMap<RangeRef, std::uint32_t, RangeHash> range_ids;
  std::vector<std::uint32_t> free_ids;
  FlatMap<std::uint64_t, IdBucket> by_block;  // block_key(row block, col block)
  FlatMap<std::uint32_t, RangeGroups> by_band;  // column block
  std::array<FlatMap<std::uint64_t, IdBucket>, kWideLevels> wide;
  IdBucket overflow;
  // The ranges that are whole columns (whole_cols) or whole rows
  // (whole_rows): what their readers read is cut to the used range, so they
  // depend on its extent.
  IdBucket whole_cols;
  IdBucket whole_rows;

  bool empty() const noexcept { return by_cell.empty() && range_ids.empty(); }
};

}  // namespace engine_formula::graph
