// Registration of formulas in the dependency graph, the reverse index and the
// direct-dependents query.
#include "engine_formula/graph/dependency_graph.h"

#include <algorithm>

#include "graph/kept_order.h"
#include "graph/sheet_index.h"
#include "graph/sort_cells.h"

namespace engine_formula {

using graph::block_key;
using graph::cell_key;
using graph::kBlock;
using graph::Placement;
using graph::RangeEntry;
using graph::SheetIndex;

namespace {

template <typename F>
void for_each_block(const RangeRef& r, std::uint32_t size, F&& f) {
  for (std::uint32_t rb = r.r0 / size; rb <= r.r1 / size; ++rb) {
    for (std::uint32_t cb = r.c0 / size; cb <= r.c1 / size; ++cb) f(block_key(rb, cb));
  }
}

std::uint64_t block_count(const RangeRef& r, std::uint32_t size) noexcept {
  return std::uint64_t{r.r1 / size - r.r0 / size + 1} * (r.c1 / size - r.c0 / size + 1);
}

bool intersects(const RangeRef& a, const RangeRef& s) noexcept {
  return a.sheet == s.sheet && !(a.r0 > s.r1 || a.r1 < s.r0 || a.c0 > s.c1 || a.c1 < s.c0);
}

bool block_in(std::uint64_t key, const RangeRef& r, std::uint32_t size) noexcept {
  const auto rb = static_cast<std::uint32_t>(key >> 32);
  const auto cb = static_cast<std::uint32_t>(key & 0xFFFFFFFFu);
  return r.r0 / size <= rb && rb <= r.r1 / size && r.c0 / size <= cb && cb <= r.c1 / size;
}

void index_range(SheetIndex& idx, const RangeEntry& e) {
  const Placement p = graph::place(e.range);
  switch (p.kind) {
    case Placement::Kind::Block:
      for_each_block(e.range, kBlock, [&](std::uint64_t k) { idx.by_block[k].add(e); });
      return;
    case Placement::Kind::Band:
      for (std::uint32_t cb = e.range.c0 / kBlock; cb <= e.range.c1 / kBlock; ++cb) {
        idx.by_band[cb].add(e);
      }
      return;
    case Placement::Kind::Wide:
      for_each_block(e.range, graph::wide_block_size(p.level),
                     [&](std::uint64_t k) { idx.wide[p.level][k].add(e); });
      return;
    case Placement::Kind::Overflow:
      idx.overflow.add(e);
      return;
  }
}

template <typename Map, typename Key>
void remove_from(Map& map, const Key& key, const RangeEntry& e) {
  auto it = map.find(key);
  if (it == map.end()) return;
  it->second.remove(e);
  if (it->second.empty()) map.erase(it);
}

void unindex_range(SheetIndex& idx, const RangeEntry& e) {
  const Placement p = graph::place(e.range);
  switch (p.kind) {
    case Placement::Kind::Block:
      for_each_block(e.range, kBlock, [&](std::uint64_t k) { remove_from(idx.by_block, k, e); });
      return;
    case Placement::Kind::Band:
      for (std::uint32_t cb = e.range.c0 / kBlock; cb <= e.range.c1 / kBlock; ++cb) {
        remove_from(idx.by_band, cb, e);
      }
      return;
    case Placement::Kind::Wide:
      for_each_block(e.range, graph::wide_block_size(p.level),
                     [&](std::uint64_t k) { remove_from(idx.wide[p.level], k, e); });
      return;
    case Placement::Kind::Overflow:
      idx.overflow.remove(e);
      return;
  }
}

void collect_containing(const graph::RangeBucket& bucket, const CellCoord& x,
                        std::vector<CellCoord>& out) {
  for (const RangeEntry& e : bucket.items()) {
    if (e.range.contains(x)) out.push_back(e.formula);
  }
}

void collect_intersecting(const graph::RangeBucket& bucket, const RangeRef& s,
                          std::vector<CellCoord>& out) {
  for (const RangeEntry& e : bucket.items()) {
    if (intersects(e.range, s)) out.push_back(e.formula);
  }
}

// Entries of a block map under the blocks that `s` touches, walking
// whichever is smaller: the map or the blocks of `s`.
void collect_blocks(const graph::FlatMap<std::uint64_t, graph::RangeBucket>& map,
                    const RangeRef& s, std::uint32_t size, std::vector<CellCoord>& out) {
  if (map.empty()) return;
  if (block_count(s, size) <= map.size()) {
    for_each_block(s, size, [&](std::uint64_t k) {
      auto it = map.find(k);
      if (it != map.end()) collect_intersecting(it->second, s, out);
    });
  } else {
    for (const auto& [k, bucket] : map) {
      if (block_in(k, s, size)) collect_intersecting(bucket, s, out);
    }
  }
}

void collect_spill_readers(const SheetIndex& idx, const RangeRef& s, std::vector<CellCoord>& out) {
  if (s.cell_count() <= idx.by_cell.size()) {
    for (std::uint32_t r = s.r0; r <= s.r1; ++r) {
      for (std::uint32_t c = s.c0; c <= s.c1; ++c) {
        auto it = idx.by_cell.find(cell_key(r, c));
        if (it != idx.by_cell.end()) {
          out.insert(out.end(), it->second.items().begin(), it->second.items().end());
        }
        if (c == s.c1) break;  // c1 may be the last u32
      }
      if (r == s.r1) break;
    }
  } else {
    for (const auto& [k, bucket] : idx.by_cell) {
      const auto row = static_cast<std::uint32_t>(k >> 32);
      const auto col = static_cast<std::uint32_t>(k & 0xFFFFFFFFu);
      if (s.r0 <= row && row <= s.r1 && s.c0 <= col && col <= s.c1) {
        out.insert(out.end(), bucket.items().begin(), bucket.items().end());
      }
    }
  }
  collect_blocks(idx.by_block, s, kBlock, out);
  for (std::uint32_t cb = s.c0 / kBlock; cb <= s.c1 / kBlock; ++cb) {
    auto it = idx.by_band.find(cb);
    if (it != idx.by_band.end()) {
      it->second.collect([&](const RangeRef& r) { return intersects(r, s); }, out);
    }
  }
  for (int level = 0; level < graph::kWideLevels; ++level) {
    collect_blocks(idx.wide[level], s, graph::wide_block_size(level), out);
  }
  collect_intersecting(idx.overflow, s, out);
}

void sort_unique(std::vector<CellCoord>& v) {
  graph::sort_cells(v);
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

bool Schedule::is_cyclic(const CellCoord& cell) const noexcept {
  return std::binary_search(cyclic.begin(), cyclic.end(), cell);
}

DependencyGraph::DependencyGraph() = default;
DependencyGraph::~DependencyGraph() = default;
DependencyGraph::DependencyGraph(DependencyGraph&&) noexcept = default;
DependencyGraph& DependencyGraph::operator=(DependencyGraph&&) noexcept = default;

void DependencyGraph::drop_kept() noexcept { kept_.reset(); }

void DependencyGraph::set_precedents(const CellCoord& cell, std::vector<Precedent> precedents) {
  // Compacted in place: the first `kept` entries are the distinct ones.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < precedents.size(); ++i) {
    Precedent& p = precedents[i];
    if (auto* r = std::get_if<Precedent::Range>(&p.v)) {
      r->range = RangeRef(r->range.sheet, r->range.r0, r->range.c0, r->range.r1, r->range.c1);
    }
    // Lists are short (one entry per reference of one formula), so a scan
    // keeps first-occurrence order without a side table.
    const auto done = precedents.begin() + static_cast<std::ptrdiff_t>(kept);
    if (std::find(precedents.begin(), done, p) != done) continue;
    if (kept != i) precedents[kept] = std::move(p);
    ++kept;
  }
  precedents.resize(kept);
  // One probe finds the cell's slot or makes it: a cell registered for the
  // first time (every cell of a load) has nothing to take out first. A list
  // equal to the registered one changes nothing, and keeps the kept order.
  auto [slot, made] = formulas_.try_emplace(cell);
  if (!made) {
    if (slot->second == precedents) return;
    unindex_precedents(cell, slot->second);
  }
  drop_kept();
  index_precedents(cell, precedents);
  slot->second = std::move(precedents);
}

namespace {

// The sheets whose whole columns (cols true) or whole rows the list reads,
// each once.
std::vector<SheetId> whole_line_sheets(const std::vector<Precedent>& list, bool cols) {
  std::vector<SheetId> out;
  for (const Precedent& p : list) {
    const auto* r = std::get_if<Precedent::Range>(&p.v);
    if (!r || !(cols ? r->range.is_whole_column() : r->range.is_whole_row())) continue;
    if (std::find(out.begin(), out.end(), r->range.sheet) == out.end()) out.push_back(r->range.sheet);
  }
  return out;
}

}  // namespace

void DependencyGraph::index_precedents(const CellCoord& cell, const std::vector<Precedent>& list) {
  for (const Precedent& p : list) {
    if (const auto* c = std::get_if<Precedent::Cell>(&p.v)) {
      index_of(c->cell.sheet).by_cell[cell_key(c->cell.row, c->cell.col)].add(cell);
    } else if (const auto* r = std::get_if<Precedent::Range>(&p.v)) {
      index_range(index_of(r->range.sheet), RangeEntry{r->range, cell});
    }
  }
  for (const SheetId sheet : whole_line_sheets(list, true)) index_of(sheet).whole_cols.add(cell);
  for (const SheetId sheet : whole_line_sheets(list, false)) index_of(sheet).whole_rows.add(cell);
}

std::vector<CellCoord> DependencyGraph::extent_readers(SheetId sheet, bool rows, bool cols) const {
  std::vector<CellCoord> out;
  auto it = indexes_.find(sheet);
  if (it == indexes_.end()) return out;
  if (rows) {
    const auto items = it->second->whole_cols.items();
    out.insert(out.end(), items.begin(), items.end());
  }
  if (cols) {
    const auto items = it->second->whole_rows.items();
    out.insert(out.end(), items.begin(), items.end());
  }
  sort_unique(out);
  return out;
}

SheetIndex& DependencyGraph::index_of(SheetId sheet) {
  auto& idx = indexes_[sheet];
  if (!idx) idx = std::make_unique<SheetIndex>();
  return *idx;
}

void DependencyGraph::remove_formula(const CellCoord& cell) {
  auto found = formulas_.find(cell);
  if (found == formulas_.end()) return;
  const std::vector<Precedent> list = std::move(found->second);
  formulas_.erase(found);
  drop_kept();
  unindex_precedents(cell, list);
}

void DependencyGraph::unindex_precedents(const CellCoord& cell, const std::vector<Precedent>& list) {
  for (const bool cols : {true, false}) {
    for (const SheetId sheet : whole_line_sheets(list, cols)) {
      auto it = indexes_.find(sheet);
      if (it == indexes_.end()) continue;
      (cols ? it->second->whole_cols : it->second->whole_rows).remove(cell);
      if (it->second->empty()) indexes_.erase(it);
    }
  }
  for (const Precedent& p : list) {
    SheetId sheet;
    if (const auto* c = std::get_if<Precedent::Cell>(&p.v)) {
      sheet = c->cell.sheet;
    } else if (const auto* r = std::get_if<Precedent::Range>(&p.v)) {
      sheet = r->range.sheet;
    } else {
      continue;
    }
    auto it = indexes_.find(sheet);
    if (it == indexes_.end()) continue;
    SheetIndex& idx = *it->second;
    if (const auto* c = std::get_if<Precedent::Cell>(&p.v)) {
      auto bc = idx.by_cell.find(cell_key(c->cell.row, c->cell.col));
      if (bc != idx.by_cell.end()) {
        bc->second.remove(cell);
        if (bc->second.empty()) idx.by_cell.erase(bc);
      }
    } else {
      unindex_range(idx, RangeEntry{std::get<Precedent::Range>(p.v).range, cell});
    }
    if (idx.empty()) indexes_.erase(it);
  }
}

bool DependencyGraph::is_formula(const CellCoord& cell) const {
  return formulas_.contains(cell);
}

const std::vector<Precedent>* DependencyGraph::precedent_list(const CellCoord& cell) const {
  auto it = formulas_.find(cell);
  return it == formulas_.end() ? nullptr : &it->second;
}

std::vector<RangeRef> DependencyGraph::precedents(const CellCoord& cell) const {
  std::vector<RangeRef> out;
  if (const auto* list = precedent_list(cell)) {
    for (const Precedent& p : *list) {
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
  std::vector<CellCoord> out;
  out.reserve(formulas_.size());
  for (const auto& [cell, list] : formulas_) out.push_back(cell);
  graph::sort_cells(out);
  return out;
}

std::vector<CellCoord> DependencyGraph::direct_dependents(const CellCoord& x) const {
  std::vector<CellCoord> out;
  append_direct_dependents(x, out);
  sort_unique(out);
  return out;
}

void DependencyGraph::append_direct_dependents(const CellCoord& x,
                                               std::vector<CellCoord>& out) const {
  auto it = indexes_.find(x.sheet);
  if (it == indexes_.end()) return;
  const SheetIndex& idx = *it->second;
  if (!idx.by_cell.empty()) {
    if (auto bc = idx.by_cell.find(cell_key(x.row, x.col)); bc != idx.by_cell.end()) {
      out.insert(out.end(), bc->second.items().begin(), bc->second.items().end());
    }
  }
  if (!idx.by_block.empty()) {
    if (auto bb = idx.by_block.find(block_key(x.row / kBlock, x.col / kBlock));
        bb != idx.by_block.end()) {
      collect_containing(bb->second, x, out);
    }
  }
  if (!idx.by_band.empty()) {
    if (auto bd = idx.by_band.find(x.col / kBlock); bd != idx.by_band.end()) {
      bd->second.collect_containing(x, out);
    }
  }
  for (int level = 0; level < graph::kWideLevels; ++level) {
    const auto& wide = idx.wide[level];
    if (wide.empty()) continue;
    const std::uint32_t s = graph::wide_block_size(level);
    if (auto w = wide.find(block_key(x.row / s, x.col / s)); w != wide.end()) {
      collect_containing(w->second, x, out);
    }
  }
  if (!idx.overflow.empty()) collect_containing(idx.overflow, x, out);
  if (!spill_areas_.empty()) {
    if (auto sp = spill_areas_.find(x); sp != spill_areas_.end()) {
      collect_spill_readers(idx, sp->second, out);
    }
  }
}

std::vector<CellCoord> DependencyGraph::remove_sheet(SheetId sheet) {
  drop_kept();
  std::vector<CellCoord> removed;
  for (const auto& [cell, list] : formulas_) {
    if (cell.sheet == sheet) removed.push_back(cell);
  }
  std::sort(removed.begin(), removed.end());
  for (const CellCoord& cell : removed) remove_formula(cell);
  indexes_.erase(sheet);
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
