// DependencyGraph: which cells and ranges every formula cell reads, the
// reverse index that finds the formulas reading a cell, spill areas, and the
// deterministic evaluation order with the cells caught in circular references.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine_formula/graph/flat_map.h"
#include "engine_formula/value/coord.h"

namespace engine_formula {

class Expr;

// One thing a formula reads.
struct Precedent {
  struct Cell {
    CellCoord cell;
    friend bool operator==(const Cell&, const Cell&) = default;
  };
  // A rectangle with r0 <= r1 and c0 <= c1 (a one-cell area stays a range).
  struct Range {
    RangeRef range;
    friend bool operator==(const Range&, const Range&) = default;
  };
  // A reference to a sheet that did not exist at registration, by the name
  // as written; it indexes nothing.
  struct MissingSheet {
    std::string name;
    friend bool operator==(const MissingSheet&, const MissingSheet&) = default;
  };
  using Variant = std::variant<Cell, Range, MissingSheet>;

  Variant v;

  friend bool operator==(const Precedent&, const Precedent&) = default;
};

// An evaluation order over a set of formula cells.
struct Schedule {
  // Every requested cell in evaluation order, cells on cycles included.
  std::vector<CellCoord> order;
  // None without a circular reference; else one circular chain, its smallest
  // cell first, each cell reading the next and the last reading the first.
  std::optional<std::vector<CellCoord>> cycle;
  // Every cell on a circular reference, ascending; empty without a cycle.
  std::vector<CellCoord> cyclic;
  // When not empty, the place of each cell of the order in the full
  // schedule the graph keeps (see full_order_stamp). Given only by a
  // schedule_affected taken from a kept order that lists the cells in cell
  // order, or that affects every formula.
  std::vector<std::uint32_t> kept_nodes;

  bool is_cyclic(const CellCoord& cell) const noexcept;
};

// Turns a sheet name written in a reference into a sheet id.
class SheetResolver {
 public:
  virtual ~SheetResolver() = default;
  virtual std::optional<SheetId> sheet_id(std::string_view name) const = 0;
};

namespace graph {
class SheetIndex;
struct KeptOrder;

// One precedent as the graph stores it: every list in one pool, 24 bytes a
// precedent. A cell is the one-cell rectangle; a missing sheet keeps the
// index of its name in `r0`. `word` holds the kind, a flag set when the
// precedent's sheet index went with its sheet, and for a range the
// formula's place among the readers of that range.
struct PackedPrecedent {
  enum Kind : std::uint32_t { kCell = 0, kRange = 1, kMissing = 2 };
  static constexpr std::uint32_t kKindMask = 3;
  static constexpr std::uint32_t kDropped = 4;
  static constexpr int kPlaceShift = 3;

  std::uint32_t sheet = 0;
  std::uint32_t r0 = 0, c0 = 0, r1 = 0, c1 = 0;
  std::uint32_t word = 0;

  Kind kind() const noexcept { return static_cast<Kind>(word & kKindMask); }
  bool dropped() const noexcept { return (word & kDropped) != 0; }
  std::uint32_t place() const noexcept { return word >> kPlaceShift; }
  void set_place(std::uint32_t p) noexcept { word = (word & (kKindMask | kDropped)) | (p << kPlaceShift); }
  RangeRef range() const noexcept { return RangeRef(SheetId{sheet}, r0, c0, r1, c1); }
  CellCoord cell() const noexcept { return CellCoord{SheetId{sheet}, r0, c0}; }
};

// The precedents of a formula: its references left to right, each resolved
// (no sheet written means `own_sheet`), shaped (whole columns and rows become
// full-height or full-width ranges) and listed once. An unknown sheet name
// gives one MissingSheet per distinct written name and nothing else.
std::vector<Precedent> precedents_of(const Expr& formula, const SheetResolver& sheets,
                                     SheetId own_sheet);
// The same into `out`, which is cleared first (its room is kept).
void precedents_of(const Expr& formula, const SheetResolver& sheets, SheetId own_sheet,
                   std::vector<Precedent>& out);
}  // namespace graph

// A registered precedent list read as Precedent values, in list order. It
// views the graph's store and lasts until the graph next changes; a list of
// one cell holds that cell itself, and its iterators hold a copy of it.
class PrecedentList {
 public:
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Precedent;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Precedent;

    iterator() = default;
    iterator(const graph::PackedPrecedent* base, const graph::PackedPrecedent& one, std::size_t i,
             const std::vector<std::string>* names) noexcept
        : base_(base), one_(one), i_(i), names_(names) {}
    Precedent operator*() const { return PrecedentList::decode(base_ ? base_[i_] : one_, *names_); }
    iterator& operator++() noexcept {
      ++i_;
      return *this;
    }
    iterator operator++(int) noexcept {
      iterator old = *this;
      ++i_;
      return old;
    }
    // Iterators of one list.
    friend bool operator==(const iterator& a, const iterator& b) noexcept { return a.i_ == b.i_; }

   private:
    // The list's entries, or null for the list of one held in `one_`.
    const graph::PackedPrecedent* base_ = nullptr;
    graph::PackedPrecedent one_{};
    std::size_t i_ = 0;
    const std::vector<std::string>* names_ = nullptr;
  };

  PrecedentList(std::span<const graph::PackedPrecedent> items,
                const std::vector<std::string>& names) noexcept
      : base_(items.data()), size_(items.size()), names_(&names) {}
  // The list of the one entry, held by value.
  PrecedentList(const graph::PackedPrecedent& one, const std::vector<std::string>& names) noexcept
      : one_(one), size_(1), names_(&names) {}

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  iterator begin() const noexcept { return iterator(base_, one_, 0, names_); }
  iterator end() const noexcept { return iterator(base_, one_, size_, names_); }
  Precedent operator[](std::size_t i) const { return decode(packed()[i], *names_); }
  // The packed entries themselves, for callers that only test kinds and
  // rectangles; for a list of one, they last as long as this list.
  std::span<const graph::PackedPrecedent> packed() const noexcept {
    return std::span<const graph::PackedPrecedent>(base_ ? base_ : &one_, size_);
  }

  static Precedent decode(const graph::PackedPrecedent& p, const std::vector<std::string>& names) {
    switch (p.kind()) {
      case graph::PackedPrecedent::kCell: return Precedent{Precedent::Cell{p.cell()}};
      case graph::PackedPrecedent::kRange: return Precedent{Precedent::Range{p.range()}};
      default: return Precedent{Precedent::MissingSheet{names[p.r0]}};
    }
  }

 private:
  const graph::PackedPrecedent* base_ = nullptr;
  graph::PackedPrecedent one_{};
  std::size_t size_ = 0;
  const std::vector<std::string>* names_;
};

// The graph owned by the engine. Every list it hands out is sorted or in
// registration order; nothing depends on hash-map iteration order.
class DependencyGraph {
 public:
  DependencyGraph();
  ~DependencyGraph();
  DependencyGraph(DependencyGraph&&) noexcept;
  DependencyGraph& operator=(DependencyGraph&&) noexcept;
  DependencyGraph(const DependencyGraph&) = delete;
  DependencyGraph& operator=(const DependencyGraph&) = delete;

  // Replaces the registration of `cell` with the precedents of `formula`
  // (already expanded: no names, table references or 3-D spans).
  void set_formula(const CellCoord& cell, const Expr& formula, const SheetResolver& sheets,
                   SheetId own_sheet);
  // Replaces the registration of `cell` with a ready precedent list; repeats
  // are dropped and ranges with their corners out of order are put in order.
  void set_precedents(const CellCoord& cell, std::vector<Precedent> precedents);
  // The same for a formula that reads only single cells, in reading order
  // (repeats dropped): as a list of Precedent::Cell, without building one.
  void set_cells(const CellCoord& cell, std::span<const CellCoord> cells);
  // Removes the registration; nothing happens for a cell that has none.
  void remove_formula(const CellCoord& cell);

  bool is_formula(const CellCoord& cell) const;
  // The registered precedent list (none for a cell that is not registered);
  // it lasts until the graph next changes.
  std::optional<PrecedentList> precedent_list(const CellCoord& cell) const;
  // The precedents as ranges, in list order: a cell as a one-cell range,
  // MissingSheet left out; empty for a cell that is not registered.
  std::vector<RangeRef> precedents(const CellCoord& cell) const;
  // Every registered formula cell, ascending.
  std::vector<CellCoord> formula_cells() const;
  std::size_t formula_count() const noexcept { return formulas_.size(); }
  // Room for `count` more formulas, for a load that knows how many it
  // brings: the formula table is sized once, and the cell index of a sheet
  // that must grow while they arrive grows once to hold what is still to
  // come, instead of doubling its way there.
  void reserve_formulas(std::size_t count);

  // The formula cells that read `cell` directly (through a cell, a range, or
  // the spill area `cell` anchors), ascending, without repeats.
  std::vector<CellCoord> direct_dependents(const CellCoord& cell) const;
  // The same into `out` (emptied first), whose room a walk asking of many
  // cells in turn keeps.
  void direct_dependents(const CellCoord& cell, std::vector<CellCoord>& out) const;
  // The formula cells that read a cell of the area directly (through a
  // cell or a range meeting it), ascending, without repeats; a few more
  // where a range's block meets the area but the range does not.
  std::vector<CellCoord> area_readers(const RangeRef& area) const;

  // The formula cells that read a whole column (rows true) or a whole row
  // (cols true) of the sheet, ascending: what they read is cut to the
  // sheet's used range, so they must run again when its last row or column
  // moves.
  std::vector<CellCoord> extent_readers(SheetId sheet, bool rows, bool cols) const;

  // The changed cells that are formula cells and every formula that reads a
  // changed cell directly or through other formulas, ascending. Closed under
  // direct dependents.
  std::vector<CellCoord> affected(std::span<const CellCoord> changed) const;

  // The evaluation order of a set closed under direct dependents (as
  // `affected` gives it). Cells outside the set that a member points to are
  // ignored.
  Schedule schedule(std::span<const CellCoord> cells) const;
  // The schedule of every formula cell.
  Schedule full_schedule() const;
  // While the full schedule is the kept one, the stamp of that order: the
  // same stamp, the same order. 0 while none is kept.
  std::uint64_t full_order_stamp() const noexcept;
  // The same, kept between calls until some formula's reads change (a
  // registration, a removal, a spill area); the reference lasts only until
  // then.
  const Schedule& kept_schedule() const;
  // schedule(affected(changed)), from the kept order when there is one (or
  // the change is wide enough to build it): no probes of the reverse index
  // past those for the changed cells.
  Schedule schedule_affected(std::span<const CellCoord> changed) const;
  // Off: every schedule is built afresh from the reverse index, as a check
  // of the kept order (the results are the same either way).
  void set_keep_order(bool keep) noexcept;

  // Removes every formula on the sheet, the sheet's index and the spills
  // anchored there; returns the removed formula cells, ascending.
  std::vector<CellCoord> remove_sheet(SheetId sheet);

  // Records (present) or forgets (absent) the area the anchor's result
  // spills into.
  void set_spill(const CellCoord& anchor, std::optional<RangeRef> area);
  std::optional<RangeRef> spill_area(const CellCoord& anchor) const;

  // Whether the sheet still has an index (some precedent on it is indexed).
  bool has_sheet_index(SheetId sheet) const;

 private:
  // Where a formula's list sits in the pool. The commonest list, one cell
  // of the formula's own sheet (`=A1+1`), takes no pool entry: the ref
  // holds it, `first` its row and `count` its column with kOne set.
  struct ListRef {
    static constexpr std::uint32_t kOne = std::uint32_t{1} << 31;
    std::uint32_t first = 0;
    std::uint32_t count = 0;

    bool one() const noexcept { return (count & kOne) != 0; }
    // The pool entries the list takes.
    std::uint32_t pooled() const noexcept { return one() ? 0 : count; }
  };

  void set_packed(const CellCoord& cell, std::span<Precedent> precedents);
  // Replaces the registration of `cell` with a list without repeats, of
  // Precedent (names are moved out of it) or of cells (const CellCoord).
  template <typename T>
  void store(const CellCoord& cell, std::span<T> list);
  // The list's entries: its stretch of the pool, or for a list held in its
  // ref, the one cell written to `one`.
  std::span<graph::PackedPrecedent> entries(const CellCoord& cell, ListRef list,
                                            graph::PackedPrecedent& one) noexcept;
  std::span<const graph::PackedPrecedent> entries(const CellCoord& cell, ListRef list,
                                                  graph::PackedPrecedent& one) const noexcept;
  void index_precedents(const CellCoord& cell, ListRef list);
  void unindex_precedents(const CellCoord& cell, ListRef list);
  // Takes `cell` out of the readers of the range `p` holds, moving the last
  // reader into its place.
  void leave_range(graph::SheetIndex& idx, const CellCoord& cell, const graph::PackedPrecedent& p);
  // Frees the list's pool entries and names; compacts the pool when most of
  // it is free.
  void release_list(ListRef list);
  void compact_pool();
  graph::SheetIndex& index_of(SheetId sheet);
  // The sheet's index, or null; the last one found is remembered.
  graph::SheetIndex* find_index(SheetId sheet) const noexcept;
  void erase_index(SheetId sheet);
  // The direct dependents of `cell` appended to `out` unsorted, possibly
  // with repeats; the walks dedupe with their own visited sets.
  void append_direct_dependents(const CellCoord& cell, std::vector<CellCoord>& out) const;

  // Every registered formula cell, ascending, listed afresh.
  std::vector<CellCoord> sorted_formula_cells() const;
  // Built on demand; dropped by every change of what formulas read.
  const graph::KeptOrder& kept() const;
  void drop_kept() noexcept;

  // The registered formulas' lists by cell: keyed by the cell in one word
  // (a slot of 16 bytes rather than 20), with any cell no word holds (one
  // past the grid) in a table of its own.
  class FormulaMap {
   public:
    std::pair<ListRef*, bool> try_emplace(const CellCoord& cell) {
      if (graph::CellKey::fits(cell)) {
        auto [it, made] = packed_.try_emplace(cell);
        return {&it->second, made};
      }
      auto [it, made] = wide_.try_emplace(cell);
      return {&it->second, made};
    }
    ListRef* find(const CellCoord& cell) noexcept {
      if (graph::CellKey::fits(cell)) {
        auto it = packed_.find(cell);
        return it == packed_.end() ? nullptr : &it->second;
      }
      auto it = wide_.find(cell);
      return it == wide_.end() ? nullptr : &it->second;
    }
    const ListRef* find(const CellCoord& cell) const noexcept {
      return const_cast<FormulaMap*>(this)->find(cell);
    }
    bool contains(const CellCoord& cell) const noexcept { return find(cell) != nullptr; }
    bool erase(const CellCoord& cell) {
      return graph::CellKey::fits(cell) ? packed_.erase(cell) : wide_.erase(cell);
    }
    std::size_t size() const noexcept { return packed_.size() + wide_.size(); }
    bool empty() const noexcept { return size() == 0; }
    void reserve(std::size_t n) { packed_.reserve(n); }
    // f(cell, list) for every formula, in no particular order.
    template <class F>
    void for_each(F&& f) {
      for (auto& [key, list] : packed_) f(static_cast<CellCoord>(key), list);
      for (auto& [cell, list] : wide_) f(cell, list);
    }
    template <class F>
    void for_each(F&& f) const {
      for (const auto& [key, list] : packed_) f(static_cast<CellCoord>(key), list);
      for (const auto& [cell, list] : wide_) f(cell, list);
    }

   private:
    graph::FlatMap<graph::CellKey, ListRef> packed_;
    graph::FlatMap<CellCoord, ListRef> wide_;
  };
  FormulaMap formulas_;
  // The formulas a reserve_formulas still expects: a cell index that must
  // grow grows by this many at once. Each new formula takes one off.
  std::size_t expected_ = 0;
  // Every precedent list, one after another; `garbage_` counts the entries
  // no list uses any more.
  std::vector<graph::PackedPrecedent> pool_;
  std::size_t garbage_ = 0;
  // The names of missing sheets, by the index their precedents hold; freed
  // names are reused.
  std::vector<std::string> names_;
  std::vector<std::uint32_t> free_names_;
  // Reused by set_formula for the list it builds.
  std::vector<Precedent> scratch_;
  graph::FlatMap<SheetId, std::unique_ptr<graph::SheetIndex>> indexes_;
  // The index found last: a load registers a sheet's formulas one after
  // another, each asking for the same index. Forgotten by any erase from
  // `indexes_` and by a move (the indexes go with the moved-to graph).
  struct LastIndex {
    SheetId sheet;
    graph::SheetIndex* index = nullptr;
    LastIndex() = default;
    LastIndex(LastIndex&& o) noexcept { o.index = nullptr; }
    LastIndex& operator=(LastIndex&& o) noexcept {
      index = nullptr;
      o.index = nullptr;
      return *this;
    }
  };
  mutable LastIndex last_index_;
  graph::FlatMap<CellCoord, RangeRef> spill_areas_;
  mutable std::unique_ptr<graph::KeptOrder> kept_;
  // Every formula cell, ascending, while it is known without a sort: the
  // last formula_cells() list, grown by formulas that arrive after its last
  // cell (a load registers in cell order) and forgotten by any other change
  // of the set. A load lists every formula to check that it stored them
  // all, and the kept order then takes the same list as its nodes.
  mutable std::optional<std::vector<CellCoord>> listed_{std::in_place};
  // Every formula registered since the graph was last empty read only
  // cells before its own (as cells are ordered): every edge leads to a later
  // cell, so without spill areas the full order is the cells' own, known
  // without probing the reverse index. Removals keep it.
  bool reads_before_ = true;
  bool keep_order_ = true;
};

}  // namespace engine_formula
