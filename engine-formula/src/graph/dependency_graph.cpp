// Registration of formulas in the dependency graph, the reverse index and the
// direct-dependents query.
#include "engine_formula/graph/dependency_graph.h"

#include <algorithm>
#include <stdexcept>
#include <type_traits>

#include "graph/kept_order.h"
#include "graph/sheet_index.h"
#include "graph/sort_cells.h"

namespace engine_formula {

using graph::block_key;
using graph::cell_key;
using graph::IdBucket;
using graph::kBlock;
using graph::PackedPrecedent;
using graph::Placement;
using graph::RangeNode;
using graph::SheetIndex;

namespace {

// Block numbers are coordinates divided by `size`, and both ends are inclusive: with a size of 64,
// rows 60 to 130 give block rows 0, 1 and 2. A range is thus filed under several keys, so a search
// over several blocks can meet the same range id more than once.
template <typename F>
void for_each_block(const RangeRef& r, std::uint32_t size, F&& f) {
  for (std::uint32_t rb = r.r0 / size; rb <= r.r1 / size; ++rb) {
    for (std::uint32_t cb = r.c0 / size; cb <= r.c1 / size; ++cb) f(block_key(rb, cb));
  }
}

// The count is widened to 64 bits before the multiplication, since block rows times block columns
// can exceed 32 bits.
std::uint64_t block_count(const RangeRef& r, std::uint32_t size) noexcept {
  return std::uint64_t{r.r1 / size - r.r0 / size + 1} * (r.c1 / size - r.c0 / size + 1);
}

// Two ranges miss each other when one lies wholly past an edge of the other, so this negates the
// four ways to miss. Edges are inclusive: rows 1-5 and rows 5-9 meet in row 5.
bool intersects(const RangeRef& a, const RangeRef& s) noexcept {
  return a.sheet == s.sheet && !(a.r0 > s.r1 || a.r1 < s.r0 || a.c0 > s.c1 || a.c1 < s.c0);
}

// Unpacks a block key (block row in the high half, block column in the low half) and applies the
// same divisions as for_each_block, so that both branches of collect_blocks settle on the same
// buckets.
bool block_in(std::uint64_t key, const RangeRef& r, std::uint32_t size) noexcept {
  const auto rb = static_cast<std::uint32_t>(key >> 32);
  const auto cb = static_cast<std::uint32_t>(key & 0xFFFFFFFFu);
  return r.r0 / size <= rb && rb <= r.r1 / size && r.c0 / size <= cb && cb <= r.c1 / size;
}

// Puts a range (new to the sheet) into the spatial maps.
void place_range(SheetIndex& idx, std::uint32_t id) {
  const RangeRef& range = idx.ranges[id].range;
  // The placement is not stored. unplace_range computes it again from the range, so graph::place
  // must give the same answer for an equal range, and the two switches must stay mirror images.
  const Placement p = graph::place(range);
  switch (p.kind) {
    case Placement::Kind::Block:
      for_each_block(range, kBlock, [&](std::uint64_t k) { idx.by_block[k].add(id); });
      break;
    case Placement::Kind::Band:
      for (std::uint32_t cb = range.c0 / kBlock; cb <= range.c1 / kBlock; ++cb) idx.by_band[cb].add(id);
      break;
    case Placement::Kind::Wide:
      for_each_block(range, graph::wide_block_size(p.level),
                     [&](std::uint64_t k) { idx.wide[p.level][k].add(id); });
      break;
    case Placement::Kind::Overflow:
      idx.overflow.add(id);
      break;
  }
  // These two sets come on top of the spatial maps and serve extent_readers. A range that is both
  // a whole column and a whole row goes into both.
  if (range.is_whole_column()) idx.whole_cols.add(id);
  if (range.is_whole_row()) idx.whole_rows.add(id);
}

// An emptied bucket leaves the map with its last id, which keeps the `empty()` shortcuts and the
// size comparison in collect_blocks meaningful. A key that is absent is ignored.
template <typename Map, typename Key>
void remove_from(Map& map, const Key& key, std::uint32_t id) {
  auto it = map.find(key);
  if (it == map.end()) return;
  it->second.remove(id);
  if (it->second.empty()) map.erase(it);
}

// Takes a range (its last reader gone) out of the spatial maps.
void unplace_range(SheetIndex& idx, std::uint32_t id) {
  // Reads the range out of its node, so this has to run before the id is put up for reuse and the
  // node is given another range.
  const RangeRef& range = idx.ranges[id].range;
  const Placement p = graph::place(range);
  switch (p.kind) {
    case Placement::Kind::Block:
      for_each_block(range, kBlock, [&](std::uint64_t k) { remove_from(idx.by_block, k, id); });
      break;
    case Placement::Kind::Band:
      for (std::uint32_t cb = range.c0 / kBlock; cb <= range.c1 / kBlock; ++cb) {
        remove_from(idx.by_band, cb, id);
      }
      break;
    case Placement::Kind::Wide:
      for_each_block(range, graph::wide_block_size(p.level),
                     [&](std::uint64_t k) { remove_from(idx.wide[p.level], k, id); });
      break;
    case Placement::Kind::Overflow:
      idx.overflow.remove(id);
      break;
  }
  if (range.is_whole_column()) idx.whole_cols.remove(id);
  if (range.is_whole_row()) idx.whole_rows.remove(id);
}

// The id of the range on the sheet, made (and placed) when new.
std::uint32_t intern_range(SheetIndex& idx, const RangeRef& range) {
  // One probe both looks up and inserts. The 0 is a placeholder until the real id is written to
  // the slot below.
  auto [slot, made] = idx.range_ids.try_emplace(range, 0);
  if (!made) return slot->second;
  std::uint32_t id;
  // A freed id comes from leave_range, which frees a node once its reader list is empty, so just
  // the range needs to be overwritten here. Reusing ids keeps `ranges` from growing with every
  // edit.
  if (!idx.free_ids.empty()) {
    id = idx.free_ids.back();
    idx.free_ids.pop_back();
    idx.ranges[id].range = range;
  } else {
    id = static_cast<std::uint32_t>(idx.ranges.size());
    idx.ranges.push_back(RangeNode{range, {}});
  }
  slot->second = id;
  place_range(idx, id);
  return id;
}

void append_readers(const SheetIndex& idx, std::uint32_t id, std::vector<CellCoord>& out) {
  const auto& readers = idx.ranges[id].readers;
  out.insert(out.end(), readers.begin(), readers.end());
}

// A bucket tells which ranges touch the block, not which ones hold `x`, so each candidate is
// checked exactly. Readers are appended without removing repeats.
void collect_containing(const SheetIndex& idx, const IdBucket& bucket, const CellCoord& x,
                        std::vector<CellCoord>& out) {
  for (const std::uint32_t id : bucket.items()) {
    if (idx.ranges[id].range.contains(x)) append_readers(idx, id, out);
  }
}

void collect_intersecting(const SheetIndex& idx, const IdBucket& bucket, const RangeRef& s,
                          std::vector<CellCoord>& out) {
  for (const std::uint32_t id : bucket.items()) {
    if (intersects(idx.ranges[id].range, s)) append_readers(idx, id, out);
  }
}

// Readers of the ranges of a block map under the blocks that `s` touches,
// walking whichever is smaller: the map or the blocks of `s`.
void collect_blocks(const SheetIndex& idx, const graph::FlatMap<std::uint64_t, IdBucket>& map,
                    const RangeRef& s, std::uint32_t size, std::vector<CellCoord>& out) {
  if (map.empty()) return;
  // If `s` touches 3 blocks and the map holds 1000, three probes are enough; if it touches 16000
  // blocks and the map holds 10, walking the 10 entries is cheaper. The result is the same apart
  // from its order, which the callers' sort evens out.
  if (block_count(s, size) <= map.size()) {
    for_each_block(s, size, [&](std::uint64_t k) {
      auto it = map.find(k);
      if (it != map.end()) collect_intersecting(idx, it->second, s, out);
    });
  } else {
    for (const auto& [k, bucket] : map) {
      if (block_in(k, s, size)) collect_intersecting(idx, bucket, s, out);
    }
  }
}

// Appends the readers of anything inside `s`, from single cells and from ranges of each placement
// kind. `s` must lie on the sheet of `idx`, because the by_cell lookups compare rows and columns
// alone.
void collect_spill_readers(const SheetIndex& idx, const RangeRef& s, std::vector<CellCoord>& out) {
  // The same trade as in collect_blocks: probe cell by cell when the area is no larger than the
  // map, otherwise scan the map and filter by the decoded key.
  if (s.cell_count() <= idx.by_cell.size()) {
    for (std::uint32_t r = s.r0; r <= s.r1; ++r) {
      for (std::uint32_t c = s.c0; c <= s.c1; ++c) {
        auto it = idx.by_cell.find(cell_key(r, c));
        if (it != idx.by_cell.end()) it->second.append_to(out, idx.sheet);
        if (c == s.c1) break;  // c1 may be the last u32
      }
      if (r == s.r1) break;
    }
  } else {
    for (const auto& [k, readers] : idx.by_cell) {
      const auto row = static_cast<std::uint32_t>(k >> 32);
      const auto col = static_cast<std::uint32_t>(k & 0xFFFFFFFFu);
      if (s.r0 <= row && row <= s.r1 && s.c0 <= col && col <= s.c1) readers.append_to(out, idx.sheet);
    }
  }
  // A range touching several of the bands is found in each; the readers'
  // repeats go in the caller's dedupe, as for a range under several blocks.
  collect_blocks(idx, idx.by_block, s, kBlock, out);
  for (std::uint32_t cb = s.c0 / kBlock; cb <= s.c1 / kBlock; ++cb) {
    auto it = idx.by_band.find(cb);
    if (it != idx.by_band.end()) {
      it->second.collect(idx.ranges, [&](const RangeRef& r) { return intersects(r, s); }, out);
    }
  }
  for (int level = 0; level < graph::kWideLevels; ++level) {
    collect_blocks(idx, idx.wide[level], s, graph::wide_block_size(level), out);
  }
  // Overflow ranges have no spatial key, so the whole bucket is tested against `s`.
  collect_intersecting(idx, idx.overflow, s, out);
}

// std::unique drops equal neighbours alone, so the sort has to come first. Callers also get their
// results in ascending cell order from it.
void sort_unique(std::vector<CellCoord>& v) {
  graph::sort_cells(v);
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// The precedent as stored, or as it would be: equal to `p` when they name
// the same thing.
bool same(const PackedPrecedent& packed, const Precedent& p, const std::vector<std::string>& names) {
  if (const auto* c = std::get_if<Precedent::Cell>(&p.v)) {
    return packed.kind() == PackedPrecedent::kCell && packed.cell() == c->cell;
  }
  if (const auto* r = std::get_if<Precedent::Range>(&p.v)) {
    return packed.kind() == PackedPrecedent::kRange && packed.range() == r->range;
  }
  // For a missing sheet `r0` is not a row but a slot in `names`, so the comparison is by the text
  // in that slot.
  return packed.kind() == PackedPrecedent::kMissing &&
         names[packed.r0] == std::get<Precedent::MissingSheet>(p.v).name;
}

bool same(const PackedPrecedent& packed, const CellCoord& c, const std::vector<std::string>&) {
  return packed.kind() == PackedPrecedent::kCell && packed.cell() == c;
}

// This pair of overloads lets store() treat a plain cell list and a Precedent list alike; a null
// result means the precedent is a range or a missing sheet.
const CellCoord* cell_of(const CellCoord& c) noexcept { return &c; }
const CellCoord* cell_of(const Precedent& p) noexcept {
  const auto* c = std::get_if<Precedent::Cell>(&p.v);
  return c ? &c->cell : nullptr;
}

// Whether every cell the precedent reads comes before `cell`; a missing
// sheet reads nothing.
bool before(const CellCoord& c, const CellCoord& cell) noexcept { return c < cell; }
bool before(const Precedent& p, const CellCoord& cell) noexcept {
  if (const auto* c = std::get_if<Precedent::Cell>(&p.v)) return c->cell < cell;
  if (const auto* r = std::get_if<Precedent::Range>(&p.v)) {
    // The bottom-right corner is the last cell of the range, so comparing that one cell settles it
    // for the whole range.
    return CellCoord{r->range.sheet, r->range.r1, r->range.c1} < cell;
  }
  return true;
}

// From this many pool entries on, the pool is compacted once more than half
// of it is free.
constexpr std::size_t kCompactFrom = 4096;

}  // namespace

// The binary search relies on `cyclic` being sorted in ascending cell order.
bool Schedule::is_cyclic(const CellCoord& cell) const noexcept {
  return std::binary_search(cyclic.begin(), cyclic.end(), cell);
}

DependencyGraph::DependencyGraph() = default;
DependencyGraph::~DependencyGraph() = default;
DependencyGraph::DependencyGraph(DependencyGraph&&) noexcept = default;
DependencyGraph& DependencyGraph::operator=(DependencyGraph&&) noexcept = default;

void DependencyGraph::drop_kept() noexcept { kept_.reset(); }

// The list is taken by value because set_packed rewrites it in place and store() moves the names
// of missing sheets out of it.
void DependencyGraph::set_precedents(const CellCoord& cell, std::vector<Precedent> precedents) {
  set_packed(cell, precedents);
}

void DependencyGraph::set_cells(const CellCoord& cell, std::span<const CellCoord> cells) {
  // Most formulas read one or two cells: the scan keeps first-occurrence
  // order, as set_packed does, and a list without repeats is used as it is.
  std::size_t distinct = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // Counts an entry if no equal one stands before it. For A1, B1, A1 the third is found at
    // position 0, so `distinct` is 2 against a size of 3 and the copying path below is taken.
    if (std::find(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(i), cells[i]) ==
        cells.begin() + static_cast<std::ptrdiff_t>(i)) {
      ++distinct;
    }
  }
  if (distinct == cells.size()) {
    store(cell, cells);
    return;
  }
  std::vector<CellCoord> unique;
  unique.reserve(distinct);
  for (const CellCoord& c : cells) {
    if (std::find(unique.begin(), unique.end(), c) == unique.end()) unique.push_back(c);
  }
  store(cell, std::span<const CellCoord>(unique));
}

void DependencyGraph::set_packed(const CellCoord& cell, std::span<Precedent> precedents) {
  // Compacted in place: the first `kept` entries are the distinct ones.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < precedents.size(); ++i) {
    Precedent& p = precedents[i];
    if (auto* r = std::get_if<Precedent::Range>(&p.v)) {
      // Passing the corners through the constructor again puts the range in the constructor's form
      // before it is compared or stored, as the duplicate scan, range_ids and the equality test in
      // store() all compare ranges directly.
      r->range = RangeRef(r->range.sheet, r->range.r0, r->range.c0, r->range.r1, r->range.c1);
    }
    // Lists are short (one entry per reference of one formula), so a scan
    // keeps first-occurrence order without a side table.
    const auto done = precedents.begin() + static_cast<std::ptrdiff_t>(kept);
    if (std::find(precedents.begin(), done, p) != done) continue;
    // With A1, A1, B1 the second entry is skipped and B1 moves to position 1, leaving `kept` at 2.
    // The test avoids moving an entry onto itself.
    if (kept != i) precedents[kept] = std::move(p);
    ++kept;
  }
  store(cell, precedents.first(kept));
}

template <typename T>
void DependencyGraph::store(const CellCoord& cell, std::span<T> precedents) {
  // One probe finds the cell's slot or makes it: a cell registered for the
  // first time (every cell of a load) has nothing to take out first. A list
  // equal to the registered one changes nothing, and keeps the kept order,
  // unless some of it went with a removed sheet's index.
  auto [slot, made] = formulas_.try_emplace(cell);
  if (made) {
    // Counts down the formulas announced by reserve_formulas. Replacing a registered formula does
    // not count, and the test keeps the unsigned value from wrapping when more arrive than were
    // announced.
    if (expected_ > 0) --expected_;
    // The sorted cell list survives as long as new cells arrive in ascending order. One that comes
    // out of order discards it, and formula_cells sorts afresh when next asked.
    if (listed_ && (listed_->empty() || listed_->back() < cell)) {
      listed_->push_back(cell);
    } else {
      listed_.reset();
    }
  } else {
    const ListRef old = *slot;
    PackedPrecedent one;
    const auto had = entries(cell, old, one);
    // The comparison is position by position, so the same precedents in another order count as a
    // change. A dropped entry never counts as equal: its sheet's index went away, and the cell
    // must be indexed again to be found as a reader.
    if (had.size() == precedents.size()) {
      bool equal = true;
      for (std::size_t i = 0; i < precedents.size() && equal; ++i) {
        equal = !had[i].dropped() && same(had[i], precedents[i], names_);
      }
      if (equal) return;
    }
    // The index entries go first because they are located through the old list, which release_list
    // may cut off the pool or blank.
    unindex_precedents(cell, old);
    // The slot lists nothing while the old entries are freed, so that a
    // compaction the release makes does not copy them.
    *slot = ListRef{};
    release_list(old);
  }
  drop_kept();
  // Stays true while what is read comes before its reader. Once false, it stays false through
  // later registrations, even if the offending formula is replaced; release_list sets it back when
  // no formula is left.
  if (reads_before_) {
    for (const auto& p : precedents) reads_before_ = reads_before_ && before(p, cell);
  }
  if (precedents.size() == 1) {
    // A sole cell on the formula's own sheet is held in the ref itself and takes no pool entry.
    // Row 4, column 2 becomes {4, 2 | kOne}; the column must be below kOne so that the flag can be
    // told apart from it.
    if (const CellCoord* c = cell_of(precedents[0]);
        c && c->sheet == cell.sheet && c->col < ListRef::kOne) {
      const ListRef list{c->row, c->col | ListRef::kOne};
      *slot = list;
      index_precedents(cell, list);
      return;
    }
  }
  // A pooled count has to stay below kOne, or the ref would read as one holding its cell inline.
  // Pool positions have to fit the 32-bit `first`.
  if (precedents.size() >= ListRef::kOne || pool_.size() + precedents.size() > UINT32_MAX) {
    throw std::length_error("dependency graph: too many precedents");
  }
  // With a load's count, the pool grows by an entry for each formula still
  // expected, at first: doubling again past that.
  if (expected_ > 0 && pool_.capacity() - pool_.size() < precedents.size()) {
    // For example, with an empty pool, a list of 2 and 999 formulas still expected, room for 1001
    // entries is reserved. Later growth is at least a doubling, so repeated reserves do not copy
    // the pool for each formula.
    pool_.reserve(std::max(pool_.size() + precedents.size() + expected_, pool_.capacity() * 2));
  }
  ListRef list{static_cast<std::uint32_t>(pool_.size()), static_cast<std::uint32_t>(precedents.size())};
  for (auto& p : precedents) {
    if (const CellCoord* c = cell_of(p)) {
      pool_.push_back(PackedPrecedent{c->sheet.id, c->row, c->col, c->row, c->col, PackedPrecedent::kCell});
      continue;
    }
    // For a list of plain cells cell_of is never null, so the rest is unreachable, and it would
    // not compile for CellCoord. The const element type marks that case.
    if constexpr (!std::is_const_v<T>) {
      if (const auto* r = std::get_if<Precedent::Range>(&p.v)) {
        pool_.push_back(PackedPrecedent{r->range.sheet.id, r->range.r0, r->range.c0, r->range.r1,
                                        r->range.c1, PackedPrecedent::kRange});
        continue;
      }
      std::uint32_t name;
      std::string& text = std::get<Precedent::MissingSheet>(p.v).name;
      // Freed name slots are used again before `names_` grows. The entry then refers to its text
      // by slot number, which stays put when the pool is compacted.
      if (!free_names_.empty()) {
        name = free_names_.back();
        free_names_.pop_back();
        names_[name] = std::move(text);
      } else {
        name = static_cast<std::uint32_t>(names_.size());
        names_.push_back(std::move(text));
      }
      // The sheet id of 0 is a filler here, so the kind has to be checked before `sheet` is read,
      // as unindex_precedents and remove_sheet do.
      pool_.push_back(PackedPrecedent{0, name, 0, 0, 0, PackedPrecedent::kMissing});
    }
  }
  *slot = list;  // no key was added or removed since the probe: the slot stands
  index_precedents(cell, list);
}

template void DependencyGraph::store(const CellCoord&, std::span<Precedent>);
template void DependencyGraph::store(const CellCoord&, std::span<const CellCoord>);

// An inline ref has no pool entry to point at, so one is rebuilt in the caller's `one` from the
// formula's sheet and the ref's row and column. The span is good while `one` lives or, for a
// pooled list, until the pool grows, shrinks or is compacted.
std::span<PackedPrecedent> DependencyGraph::entries(const CellCoord& cell, ListRef list,
                                                    PackedPrecedent& one) noexcept {
  if (!list.one()) return std::span<PackedPrecedent>(pool_).subspan(list.first, list.count);
  const std::uint32_t col = list.count & ~ListRef::kOne;
  one = PackedPrecedent{cell.sheet.id, list.first, col, list.first, col, PackedPrecedent::kCell};
  return std::span<PackedPrecedent>(&one, 1);
}

std::span<const PackedPrecedent> DependencyGraph::entries(const CellCoord& cell, ListRef list,
                                                          PackedPrecedent& one) const noexcept {
  // The cast is sound because the other overload builds a span and writes to nothing but `one`.
  return const_cast<DependencyGraph*>(this)->entries(cell, list, one);
}

void DependencyGraph::reserve_formulas(std::size_t count) {
  formulas_.reserve(formulas_.size() + count);
  if (listed_) listed_->reserve(listed_->size() + count);
  // The announced count replaces what was left of an earlier one; it is not added to it.
  expected_ = count;
}

void DependencyGraph::index_precedents(const CellCoord& cell, ListRef list) {
  PackedPrecedent one;
  for (PackedPrecedent& p : entries(cell, list, one)) {
    if (p.kind() == PackedPrecedent::kCell) {
      SheetIndex& idx = index_of(SheetId{p.sheet});
      // A load that said how many formulas it brings grows the index once
      // to hold the rest of them.
      if (expected_ > 0 && idx.by_cell.size() == idx.by_cell.capacity()) {
        // The extra 1 stands for the formula being indexed, which store() has already counted off
        // `expected_`.
        idx.by_cell.reserve(idx.by_cell.size() + expected_ + 1);
      }
      idx.by_cell[cell_key(p.r0, p.c0)].add(cell, idx.sheet);
    } else if (p.kind() == PackedPrecedent::kRange) {
      SheetIndex& idx = index_of(SheetId{p.sheet});
      const std::uint32_t id = intern_range(idx, p.range());
      // Taken after intern_range, which may append to `ranges` and so move the nodes.
      auto& readers = idx.ranges[id].readers;
      // The place is the position the push below gives the cell, written back to the pool through
      // the reference so that leave_range can go straight to it. Inline entries are cells, so no
      // place is lost with the temporary `one`.
      p.set_place(static_cast<std::uint32_t>(readers.size()));
      readers.push_back(cell);
    }
  }
}

// Takes the cell out of the range's readers without shifting the rest, and retires the range when
// nobody reads it. Reader order is therefore not kept.
void DependencyGraph::leave_range(SheetIndex& idx, const CellCoord& cell, const PackedPrecedent& p) {
  const RangeRef range = p.range();
  auto found = idx.range_ids.find(range);
  if (found == idx.range_ids.end()) return;
  const std::uint32_t id = found->second;
  auto& readers = idx.ranges[id].readers;
  std::size_t at = p.place();
  // The stored place is used if the cell is really there; otherwise a linear search finds it, and
  // a cell that is not a reader ends the call.
  if (at >= readers.size() || readers[at] != cell) {
    at = static_cast<std::size_t>(std::find(readers.begin(), readers.end(), cell) - readers.begin());
    if (at == readers.size()) return;
  }
  // With readers A, B, C and A leaving, C is copied to position 0 and the list becomes C, B; C's
  // own entry for this range must then say 0. If the leaving cell is last, nothing needs to move.
  if (at + 1 != readers.size()) {
    // The last reader moves into the place; its precedent of this range
    // learns the new place.
    const CellCoord moved = readers.back();
    readers[at] = moved;
    if (const ListRef* m = formulas_.find(moved)) {
      // A list held in its ref reads no range.
      for (std::uint32_t i = m->first; i < m->first + m->pooled(); ++i) {
        PackedPrecedent& q = pool_[i];
        // A dropped entry belongs to an index that was erased, so its place says nothing about
        // this reader list and it is passed over.
        if (q.kind() == PackedPrecedent::kRange && !q.dropped() && q.range() == range) {
          q.set_place(static_cast<std::uint32_t>(at));
          break;
        }
      }
    }
  }
  readers.pop_back();
  if (readers.empty()) {
    readers.shrink_to_fit();
    // The node still holds its range at this point, which unplace_range needs. The id is offered
    // for reuse last, and the node stays in `ranges` so that other ids keep their meaning.
    unplace_range(idx, id);
    idx.range_ids.erase(found);
    idx.free_ids.push_back(id);
  }
}

std::vector<CellCoord> DependencyGraph::area_readers(const RangeRef& area) const {
  std::vector<CellCoord> out;
  if (const SheetIndex* found = find_index(area.sheet)) collect_spill_readers(*found, area, out);
  sort_unique(out);
  return out;
}

std::vector<CellCoord> DependencyGraph::extent_readers(SheetId sheet, bool rows, bool cols) const {
  std::vector<CellCoord> out;
  const SheetIndex* found = find_index(sheet);
  if (found == nullptr) return out;
  const SheetIndex& idx = *found;
  // The crossing is deliberate: a whole-column range spans the sheet's rows, so its readers are
  // the ones concerned by `rows`, and whole-row ranges go with `cols`. A range in both sets gives
  // its readers twice until the final dedupe.
  if (rows) {
    for (const std::uint32_t id : idx.whole_cols.items()) append_readers(idx, id, out);
  }
  if (cols) {
    for (const std::uint32_t id : idx.whole_rows.items()) append_readers(idx, id, out);
  }
  sort_unique(out);
  return out;
}

SheetIndex& DependencyGraph::index_of(SheetId sheet) {
  // Remembers the last sheet used, since runs of lookups tend to stay on one sheet. The index sits
  // behind an owning pointer, so the remembered address holds when `indexes_` grows.
  if (last_index_.index != nullptr && last_index_.sheet == sheet) return *last_index_.index;
  auto& idx = indexes_[sheet];
  if (!idx) idx = std::make_unique<SheetIndex>(sheet);
  last_index_.sheet = sheet;
  last_index_.index = idx.get();
  return *idx;
}

// Unlike index_of this creates nothing. Although const, it updates the remembered index on a hit;
// a miss leaves it as it was.
SheetIndex* DependencyGraph::find_index(SheetId sheet) const noexcept {
  if (last_index_.index != nullptr && last_index_.sheet == sheet) return last_index_.index;
  auto it = indexes_.find(sheet);
  if (it == indexes_.end()) return nullptr;
  last_index_.sheet = sheet;
  last_index_.index = it->second.get();
  return last_index_.index;
}

void DependencyGraph::erase_index(SheetId sheet) {
  // Cleared whichever sheet is erased, so that the remembered pointer cannot outlive its index.
  last_index_.index = nullptr;
  indexes_.erase(sheet);
}

void DependencyGraph::remove_formula(const CellCoord& cell) {
  const ListRef* found = formulas_.find(cell);
  if (!found) return;
  // Copied because the ref is needed after the erase. Entries leave the index while the list is
  // intact, and the list is released after the formula is gone, so that a compaction passes it by
  // and the check for an empty graph sees the final state.
  const ListRef list = *found;
  drop_kept();
  listed_.reset();
  unindex_precedents(cell, list);
  formulas_.erase(cell);
  release_list(list);
}

void DependencyGraph::unindex_precedents(const CellCoord& cell, ListRef list) {
  PackedPrecedent one;
  // Entries are taken by copy, as leave_range may write to the pool meanwhile.
  for (const PackedPrecedent p : entries(cell, list, one)) {
    if (p.kind() == PackedPrecedent::kMissing || p.dropped()) continue;
    SheetIndex* found = find_index(SheetId{p.sheet});
    if (found == nullptr) continue;
    SheetIndex& idx = *found;
    if (p.kind() == PackedPrecedent::kCell) {
      auto bc = idx.by_cell.find(cell_key(p.r0, p.c0));
      if (bc != idx.by_cell.end()) {
        bc->second.remove(cell, idx.sheet);
        if (bc->second.empty()) idx.by_cell.erase(bc);
      }
    } else {
      leave_range(idx, cell, p);
    }
    // erase_index takes the sheet id by value, so it does not depend on the index it destroys.
    // `idx` is dead after this; the next entry looks its sheet up again.
    if (idx.empty()) erase_index(idx.sheet);
  }
}

void DependencyGraph::release_list(ListRef list) {
  // An inline ref owns neither pool room nor names, so there is nothing to free for it.
  if (!list.one()) {
    for (std::uint32_t i = list.first; i < list.first + list.count; ++i) {
      const PackedPrecedent& p = pool_[i];
      if (p.kind() == PackedPrecedent::kMissing) {
        names_[p.r0] = std::string();
        free_names_.push_back(p.r0);
      }
    }
    // In a pool of 10 entries, a list at 7 with 3 entries is cut off at once. A list at 2 stays
    // behind as garbage, counted until a compaction.
    if (list.first + list.count == pool_.size()) {
      pool_.resize(list.first);  // the newest list: its room is taken back at once
    } else {
      garbage_ += list.count;
    }
  }
  // With the last formula gone, the pool and names start over, the sorted list is known to be
  // empty, and `reads_before_` holds again.
  if (formulas_.empty()) {
    listed_.emplace();
    reads_before_ = true;
    pool_.clear();
    names_.clear();
    free_names_.clear();
    // With 5000 entries, 2600 free ones trigger a compaction (5200 > 5000) and 2500 do not.
    garbage_ = 0;
  } else if (pool_.size() >= kCompactFrom && garbage_ * 2 > pool_.size()) {
    compact_pool();
  }
}

void DependencyGraph::compact_pool() {
  std::vector<PackedPrecedent> pool;
  pool.reserve(pool_.size() - garbage_);
  // Copies the lists that formulas still refer to and repoints their `first`. Entry order within a
  // list is kept, while the lists follow the map's order. Reader places and name slots are not
  // pool positions, so they stay valid.
  formulas_.for_each([&](const CellCoord&, ListRef& list) {
    if (list.one()) return;
    const auto from = pool_.begin() + list.first;
    list.first = static_cast<std::uint32_t>(pool.size());
    pool.insert(pool.end(), from, from + list.count);
  });
  pool_ = std::move(pool);
  garbage_ = 0;
}

bool DependencyGraph::is_formula(const CellCoord& cell) const {
  return formulas_.contains(cell);
}

std::optional<PrecedentList> DependencyGraph::precedent_list(const CellCoord& cell) const {
  const ListRef* it = formulas_.find(cell);
  // An unregistered cell gives nullopt, which differs from the empty list of a formula that reads
  // nothing.
  if (!it) return std::nullopt;
  PackedPrecedent one;
  const auto list = entries(cell, *it, one);
  // For an inline ref the span points at the local `one`, so the entry itself is passed on
  // instead.
  if (it->one()) return PrecedentList(one, names_);
  return PrecedentList(list, names_);
}

std::vector<RangeRef> DependencyGraph::precedents(const CellCoord& cell) const {
  std::vector<RangeRef> out;
  if (const auto list = precedent_list(cell)) {
    for (const Precedent& p : *list) {
      // Missing sheets have no cells to report and are left out, so the result can be shorter than
      // the registered list.
      if (const auto* c = std::get_if<Precedent::Cell>(&p.v)) {
        out.push_back(RangeRef::of_cell(c->cell));
      } else if (const auto* r = std::get_if<Precedent::Range>(&p.v)) {
        out.push_back(r->range);
      }
    }
  }
  return out;
}

std::vector<CellCoord> DependencyGraph::formula_cells() const {
  // Built on first demand; store() then extends it or discards it. The caller gets a copy.
  if (!listed_) listed_ = sorted_formula_cells();
  return *listed_;
}

std::vector<CellCoord> DependencyGraph::sorted_formula_cells() const {
  std::vector<CellCoord> out;
  out.reserve(formulas_.size());
  formulas_.for_each([&](const CellCoord& cell, const ListRef&) { out.push_back(cell); });
  graph::sort_cells(out);
  return out;
}

std::vector<CellCoord> DependencyGraph::direct_dependents(const CellCoord& x) const {
  std::vector<CellCoord> out;
  direct_dependents(x, out);
  return out;
}

void DependencyGraph::direct_dependents(const CellCoord& x, std::vector<CellCoord>& out) const {
  out.clear();
  append_direct_dependents(x, out);
  sort_unique(out);
}

// Adds to `out` without clearing, sorting or deduping: a formula that reads both `x` and a range
// holding it appears twice. The overload with `out` clears before and dedupes after.
void DependencyGraph::append_direct_dependents(const CellCoord& x,
                                               std::vector<CellCoord>& out) const {
  const SheetIndex* found = find_index(x.sheet);
  if (found == nullptr) return;
  const SheetIndex& idx = *found;
  if (!idx.by_cell.empty()) {
    if (auto bc = idx.by_cell.find(cell_key(x.row, x.col)); bc != idx.by_cell.end()) {
      bc->second.append_to(out, idx.sheet);
    }
  }
  if (!idx.by_block.empty()) {
    if (auto bb = idx.by_block.find(block_key(x.row / kBlock, x.col / kBlock));
        bb != idx.by_block.end()) {
      collect_containing(idx, bb->second, x, out);
    }
  }
  if (!idx.by_band.empty()) {
    if (auto bd = idx.by_band.find(x.col / kBlock); bd != idx.by_band.end()) {
      bd->second.collect_containing(idx.ranges, x, out);
    }
  }
  for (int level = 0; level < graph::kWideLevels; ++level) {
    const auto& wide = idx.wide[level];
    if (wide.empty()) continue;
    const std::uint32_t s = graph::wide_block_size(level);
    // A range is filed under each block it touches, so the one block holding `x` is enough at each
    // level.
    if (auto w = wide.find(block_key(x.row / s, x.col / s)); w != wide.end()) {
      collect_containing(idx, w->second, x, out);
    }
  }
  if (!idx.overflow.empty()) collect_containing(idx, idx.overflow, x, out);
  if (!spill_areas_.empty()) {
    if (auto sp = spill_areas_.find(x); sp != spill_areas_.end()) {
      // When `x` anchors a spill, readers of any cell in its area depend on `x` too. The area is
      // searched in the index of the sheet of `x`, so it has to lie on that sheet.
      collect_spill_readers(idx, sp->second, out);
    }
  }
}

std::vector<CellCoord> DependencyGraph::remove_sheet(SheetId sheet) {
  drop_kept();
  std::vector<CellCoord> removed;
  formulas_.for_each([&](const CellCoord& cell, const ListRef&) {
    // Gathered first and removed afterwards, because remove_formula changes the map being walked.
    if (cell.sheet == sheet) removed.push_back(cell);
  });
  std::sort(removed.begin(), removed.end());
  for (const CellCoord& cell : removed) remove_formula(cell);
  // What formulas elsewhere read on the sheet goes with its index: their
  // lists still name it, but nothing finds them through it any more.
  for (PackedPrecedent& p : pool_) {
    // Inline refs need no mark: they read their own sheet, and the formulas on this one were just
    // removed. The mark keeps later unindexing from touching a new index made under the same id,
    // and makes store() index an unchanged list again.
    if (p.kind() != PackedPrecedent::kMissing && p.sheet == sheet.id) p.word |= PackedPrecedent::kDropped;
  }
  erase_index(sheet);
  std::vector<CellCoord> anchors;
  for (const auto& [anchor, area] : spill_areas_) {
    if (anchor.sheet == sheet) anchors.push_back(anchor);
  }
  for (const CellCoord& anchor : anchors) spill_areas_.erase(anchor);
  return removed;
}

void DependencyGraph::set_spill(const CellCoord& anchor, std::optional<RangeRef> area) {
  if (area) {
    auto [slot, made] = spill_areas_.try_emplace(anchor, *area);
    // Setting the area already held, like clearing one that is not there, changes no dependency
    // and so leaves the kept order in place.
    if (!made && slot->second == *area) return;
    slot->second = *area;
  } else if (!spill_areas_.erase(anchor)) {
    return;
  }
  drop_kept();
}

std::optional<RangeRef> DependencyGraph::spill_area(const CellCoord& anchor) const {
  auto it = spill_areas_.find(anchor);
  if (it == spill_areas_.end()) return std::nullopt;
  return it->second;
}

bool DependencyGraph::has_sheet_index(SheetId sheet) const {
  return indexes_.contains(sheet);
}

}  // namespace engine_formula
