// Pivot output in the sheet's cells: computing, the overwrite check made
// before anything is written, writing in one engine batch with the journal
// fed, recomputing outputs after edits that moved the cells, and the guard
// that keeps other edits off output cells. Outputs are read through their
// sorted cells and rectangles (a read-only table's blank block may cover the
// whole sheet), never position by position.
#include <algorithm>
#include <unordered_map>

#include "model_sheet/workbook/workbook.h"
#include "workbook/pivots_internal.h"

namespace model_sheet {

using pivot::PivotCell;
using pivot::PivotRect;
using pivot::Render;

namespace {

std::uint64_t pos(std::uint32_t row, std::uint32_t col) { return (std::uint64_t{row} << 32) | col; }

bool meets(const PivotRect& a, const PivotRect& b) {
  return a.r0 <= b.r1 && b.r0 <= a.r1 && a.c0 <= b.c1 && b.c0 <= a.c1;
}
std::optional<PivotRect> meet(const PivotRect& a, const PivotRect& b) {
  if (!meets(a, b)) return std::nullopt;
  return PivotRect{std::max(a.r0, b.r0), std::max(a.c0, b.c0), std::min(a.r1, b.r1), std::min(a.c1, b.c1)};
}
bool inverted(const PivotRect& r) { return r.r0 > r.r1 || r.c0 > r.c1; }

// Whether the output has a cell at the position.
bool has_cell(const PivotOutput& out, std::uint32_t row, std::uint32_t col) {
  return out.index.contains(pos(row, col)) || (out.blank_block && out.blank_block->contains(row, col));
}

// The area the output's cells cover: its table rectangle (its cells are all
// inside it), or none when that is inverted.
std::optional<PivotRect> extent(const PivotOutput& out) {
  if (inverted(out.table_rect)) return std::nullopt;
  return out.table_rect;
}

// Each listed (not blank-block) cell of the output inside the rectangle, in
// output order: a binary search per row that holds cells, jumping over rows
// without any.
template <class F>
void for_listed_in(const PivotOutput& out, const PivotRect& rect, F&& f) {
  const std::optional<PivotRect> area = extent(out);
  if (!area) return;
  const std::optional<PivotRect> part = meet(*area, rect);
  if (!part) return;
  const auto& cells = out.cells;
  const auto key = [](const PivotCell& c) { return pos(c.row, c.col); };
  std::uint32_t row = part->r0;
  for (;;) {
    auto it = std::ranges::lower_bound(cells, pos(row, part->c0), {}, key);
    if (it == cells.end() || it->row > part->r1) return;
    if (it->row != row) {
      row = it->row;
      continue;
    }
    for (; it != cells.end() && it->row == row && it->col <= part->c1; ++it) {
      if (!f(*it)) return;
    }
    if (row == part->r1) return;
    ++row;
  }
}

// Whether any cell of the output lies in the rectangle.
bool any_cell_in(const PivotOutput& out, const PivotRect& rect) {
  if (out.blank_block && meets(*out.blank_block, rect)) return true;
  bool found = false;
  for_listed_in(out, rect, [&](const PivotCell&) {
    found = true;
    return false;
  });
  return found;
}

// A growing bounding rectangle.
struct Box {
  std::optional<PivotRect> rect;
  void add(std::uint32_t row, std::uint32_t col) { add(PivotRect{row, col, row, col}); }
  void add(const PivotRect& r) {
    if (!rect) {
      rect = r;
      return;
    }
    rect->r0 = std::min(rect->r0, r.r0);
    rect->c0 = std::min(rect->c0, r.c0);
    rect->r1 = std::max(rect->r1, r.r1);
    rect->c1 = std::max(rect->c1, r.c1);
  }
};

constexpr std::uint64_t kMaxWalkedBlock = 4'194'304;

// The bounding rectangle of the block's positions that `own` has no cell
// at: rectangle arithmetic against a blank block, a walk of a small block,
// and the whole block otherwise (the discrete cells of an output are too
// few to empty whole strips of a larger one).
void add_block_minus(Box& box, const PivotRect& block, const PivotOutput* own) {
  if (!own) return box.add(block);
  PivotRect r = block;
  if (own->blank_block) {
    const PivotRect& o = *own->blank_block;
    if (o.r0 <= r.r0 && r.r1 <= o.r1 && o.c0 <= r.c0 && r.c1 <= o.c1) return;
    if (o.c0 <= r.c0 && r.c1 <= o.c1) {
      if (o.r0 <= r.r0 && o.r1 >= r.r0) r.r0 = o.r1 + 1;
      if (o.r1 >= r.r1 && o.r0 <= r.r1) r.r1 = o.r0 - 1;
    }
    if (o.r0 <= r.r0 && r.r1 <= o.r1) {
      if (o.c0 <= r.c0 && o.c1 >= r.c0) r.c0 = o.c1 + 1;
      if (o.c1 >= r.c1 && o.c0 <= r.c1) r.c1 = o.c0 - 1;
    }
    if (inverted(r)) return;
  }
  const std::uint64_t area = (std::uint64_t{r.r1} - r.r0 + 1) * (std::uint64_t{r.c1} - r.c0 + 1);
  if (own->index.empty() || area > kMaxWalkedBlock) return box.add(r);
  for (std::uint32_t row = r.r0;; ++row) {
    for (std::uint32_t col = r.c0;; ++col) {
      if (!has_cell(*own, row, col)) box.add(row, col);
      if (col == r.c1) break;
    }
    if (row == r.r1) break;
  }
}

// A claim on cells that a new output may not take: another pivot table of
// the sheet (its whole location without an output, else its output's cells
// inside its location), or an output accepted earlier in the same rendering.
struct Claim {
  PivotRect area;
  const PivotOutput* output = nullptr;  // null: the whole area
  bool claims(std::uint32_t row, std::uint32_t col) const {
    return area.contains(row, col) && (!output || has_cell(*output, row, col));
  }
};

}  // namespace

std::expected<Render, Error> Workbook::compute_pivot(SheetId sheet, std::uint32_t id) const {
  const std::vector<PivotTable>& list = sheet_data(sheet).pivots;
  const auto table = std::ranges::find(list, id, &PivotTable::id);
  if (table == list.end()) return std::unexpected(Error::with_id(Error::Kind::UnknownPivot, id));
  const PivotCache* cache = pivot_cache(table->cache_id);
  if (!cache) return std::unexpected(pivots::invalid("no cache " + std::to_string(table->cache_id)));
  auto out = table->compute(*cache);
  if (!out) return std::unexpected(std::move(out.error()));
  return Render{std::move(*out), sheet, id};
}

namespace {

// The cells of the new output that it may not overwrite, as their bounding
// rectangle: cells its own stored output does not have, that another pivot
// table claims or that hold content of their own (a spilled value is not
// content of the cell).
std::optional<PivotRect> overwritten(const Workbook& wb, const Render& r, std::span<const Render> accepted) {
  const SheetData& data = wb.sheet_data(r.sheet);
  const PivotOutput& out = r.output;
  const PivotOutput* own = nullptr;
  if (const auto it = data.pivot_outputs.find(r.pivot); it != data.pivot_outputs.end()) own = &it->second;
  const std::optional<PivotRect> area = extent(out);
  if (!area) return std::nullopt;
  const auto is_own = [&](std::uint32_t row, std::uint32_t col) { return own && has_cell(*own, row, col); };

  std::vector<Claim> claims;
  for (const PivotTable& t : data.pivots) {
    if (t.id == r.pivot || inverted(t.location) || !meets(t.location, *area)) continue;
    const auto it = data.pivot_outputs.find(t.id);
    claims.push_back(Claim{t.location, it == data.pivot_outputs.end() ? nullptr : &it->second});
  }
  for (const Render& a : accepted) {
    if (a.sheet != r.sheet || a.pivot == r.pivot) continue;
    if (const std::optional<PivotRect> e = extent(a.output); e && meets(*e, *area)) claims.push_back(Claim{*e, &a.output});
  }

  Box box;
  // Other pivot tables' cells.
  for (const Claim& c : claims) {
    if (out.blank_block) {
      const std::optional<PivotRect> j = meet(*out.blank_block, c.area);
      if (!j) continue;
      if (!c.output) {
        add_block_minus(box, *j, own);
        continue;
      }
      if (c.output->blank_block) {
        if (const auto k = meet(*j, *c.output->blank_block)) add_block_minus(box, *k, own);
      }
      for_listed_in(*c.output, *j, [&](const PivotCell& cell) {
        if (!is_own(cell.row, cell.col)) box.add(cell.row, cell.col);
        return true;
      });
      continue;
    }
    if (const auto j = meet(*area, c.area)) {
      for_listed_in(out, *j, [&](const PivotCell& cell) {
        if (!is_own(cell.row, cell.col) && c.claims(cell.row, cell.col)) box.add(cell.row, cell.col);
        return true;
      });
    }
  }

  // Content of the cells: looked up cell by cell, or found among the
  // sheet's stored cells when those are fewer.
  const engine_formula::Sheet* s = wb.engine.sheet(r.sheet);
  if (!s || s->stored_count() == 0) return box.rect;
  const auto holds = [](const CellContent& c) { return !c.is_empty() && !c.is_spilled(); };
  if (!out.blank_block && s->stored_count() > out.cells.size()) {
    for (const PivotCell& cell : out.cells) {
      if (is_own(cell.row, cell.col)) continue;
      if (holds(wb.engine.content(CellCoord{r.sheet, cell.row, cell.col}))) box.add(cell.row, cell.col);
    }
    return box.rect;
  }
  s->for_each_stored_in(engine_formula::engine::Rect{area->r0, area->c0, area->r1, area->c1},
                        [&](std::uint64_t key, const CellContent& content) {
                          const std::uint32_t row = engine_formula::engine::key_row(key);
                          const std::uint32_t col = engine_formula::engine::key_col(key);
                          if (holds(content) && has_cell(out, row, col) && !is_own(row, col)) box.add(row, col);
                        });
  return box.rect;
}

// Style interning memoised per (old style, number format, indent): an output
// repeats a handful of formats over millions of cells.
class StyleMemo {
 public:
  explicit StyleMemo(StyleTable& table) : table_(table) {}
  StyleId restyle(StyleId old, const std::optional<std::string>& format, std::uint8_t indent) {
    if (old >= table_.len()) old = 0;
    const std::uint64_t key = (std::uint64_t{old} << 8) | indent;
    if (last_ && last_key_ == key && last_format_ == format) return last_id_;
    std::vector<Entry>& slot = memo_[key];
    StyleId id = 0;
    const auto hit = std::ranges::find(slot, format, &Entry::format);
    if (hit != slot.end()) {
      id = hit->id;
    } else {
      CellStyle style = table_.get(old);
      style.number_format = format;
      style.alignment.indent = indent > 0 ? std::optional<std::uint8_t>(indent) : std::nullopt;
      id = table_.intern(style);
      slot.push_back(Entry{format, id});
    }
    last_ = true;
    last_key_ = key;
    last_format_ = format;
    last_id_ = id;
    return id;
  }

 private:
  struct Entry {
    std::optional<std::string> format;
    StyleId id = 0;
  };
  StyleTable& table_;
  std::unordered_map<std::uint64_t, std::vector<Entry>> memo_;
  bool last_ = false;
  std::uint64_t last_key_ = 0;
  std::optional<std::string> last_format_;
  StyleId last_id_ = 0;
};

// The stored cells (content or an own style) of a block, collected before
// any of them changes.
std::vector<CellItem> stored_in(const Workbook& wb, SheetId sheet, const PivotRect& block) {
  std::vector<CellItem> out;
  CellWalk walk = wb.cells_in(RangeRef(sheet, block.r0, block.c0, block.r1, block.c1));
  while (std::optional<CellItem> item = walk.next()) out.push_back(*item);
  return out;
}

}  // namespace

std::expected<void, Error> Workbook::write_render(Render render, const PivotOutput* previous,
                                                  SheetId previous_sheet) {
  const PivotOutput& out = render.output;
  const SheetId sheet = render.sheet;
  const bool same_sheet = previous_sheet == sheet;
  const auto keeps = [&](std::uint32_t row, std::uint32_t col) { return same_sheet && has_cell(out, row, col); };

  // Cells of the previous output that the new one does not cover.
  if (previous) {
    for (const PivotCell& c : previous->cells) {
      if (keeps(c.row, c.col)) continue;
      const CellCoord at{previous_sheet, c.row, c.col};
      journal(at);
      if (auto ok = engine.clear(at); !ok) return std::unexpected(Error(std::move(ok.error())));
      auto data = sheet_data_mut(previous_sheet);
      if (!data) return std::unexpected(std::move(data.error()));
      (*data)->set_cell_style(c.row, c.col, 0);
    }
    if (previous->blank_block) {
      for (const CellItem& item : stored_in(*this, previous_sheet, *previous->blank_block)) {
        if (keeps(item.coord.row, item.coord.col)) continue;
        journal(item.coord);
        if (auto ok = engine.clear(item.coord); !ok) return std::unexpected(Error(std::move(ok.error())));
        auto data = sheet_data_mut(previous_sheet);
        if (!data) return std::unexpected(std::move(data.error()));
        (*data)->set_cell_style(item.coord.row, item.coord.col, 0);
      }
    }
  }

  auto data_or = sheet_data_mut(sheet);
  if (!data_or) return std::unexpected(std::move(data_or.error()));
  SheetData* data = *data_or;
  StyleMemo memo(styles);
  for (const PivotCell& c : out.cells) {
    const CellCoord at{sheet, c.row, c.col};
    journal(at);
    if (!c.value.is_empty()) {
      if (auto ok = engine.set_content(at, CellContent::constant(c.value)); !ok)
        return std::unexpected(Error(std::move(ok.error())));
    } else if (const CellContent& held = engine.content(at); !held.is_empty() && !held.is_spilled()) {
      if (auto ok = engine.clear(at); !ok) return std::unexpected(Error(std::move(ok.error())));
    }
    const StyleId old = data->cell_styles.get(c.row, c.col);
    const StyleId next = memo.restyle(old, c.number_format, c.indent);
    if (next != old) data->set_cell_style(c.row, c.col, next);
  }
  // A blank block shows nothing: its stored cells lose their content, their
  // number format and indent; cells holding nothing stay as they are.
  if (out.blank_block) {
    for (const CellItem& item : stored_in(*this, sheet, *out.blank_block)) {
      journal(item.coord);
      if (item.content && !item.content->is_empty() && !item.content->is_spilled()) {
        if (auto ok = engine.clear(item.coord); !ok) return std::unexpected(Error(std::move(ok.error())));
      }
      const StyleId next = memo.restyle(item.style, std::nullopt, 0);
      if (next != item.style) data->set_cell_style(item.coord.row, item.coord.col, next);
    }
  }

  auto table = std::ranges::find(data->pivots, render.pivot, &PivotTable::id);
  if (table != data->pivots.end()) table->location = out.table_rect;
  data->pivot_outputs.insert_or_assign(render.pivot, std::move(render.output));
  return {};
}

std::expected<Recalc, Error> Workbook::render_pivots(std::span<const std::pair<SheetId, std::uint32_t>> list) {
  // Everything is computed and checked before the first cell changes.
  std::vector<Render> kept;
  kept.reserve(list.size());
  for (const auto& [sheet, id] : list) {
    auto r = compute_pivot(sheet, id);
    if (!r) return std::unexpected(std::move(r.error()));
    if (const std::optional<PivotRect> cells = overwritten(*this, *r, kept))
      return std::unexpected(Error::pivot_overlap(CellRect{cells->r0, cells->c0, cells->r1, cells->c1}));
    kept.push_back(std::move(*r));
  }

  engine.begin_batch();
  std::vector<SheetId> touched;
  std::optional<Error> failure;
  for (Render& r : kept) {
    if (std::ranges::find(touched, r.sheet) == touched.end()) touched.push_back(r.sheet);
    // The stored entry serves as the previous output without a copy: it is
    // replaced only after it has been read.
    const PivotOutput* previous = nullptr;
    const auto& outputs = sheet_data(r.sheet).pivot_outputs;
    if (const auto it = outputs.find(r.pivot); it != outputs.end()) previous = &it->second;
    const SheetId sheet = r.sheet;
    if (auto ok = write_render(std::move(r), previous, sheet); !ok) {
      failure = std::move(ok.error());
      break;
    }
  }
  std::ranges::sort(touched);
  for (SheetId sheet : touched) sync_pivot_engine(sheet);
  sync_pivot_charts();
  Recalc recalc = engine.end_batch();
  if (failure) return std::unexpected(std::move(*failure));
  return recalc;
}

void Workbook::rebuild_pivot_outputs(SheetId sheet) {
  std::unordered_map<std::uint32_t, PivotOutput> outputs;
  for (const PivotTable& t : sheet_data(sheet).pivots) {
    auto r = compute_pivot(sheet, t.id);
    if (r) outputs.insert_or_assign(t.id, std::move(r->output));
  }
  if (engine.sheet_name(sheet)) {
    if (auto data = sheet_data_mut(sheet)) {
      for (PivotTable& t : (*data)->pivots) {
        const auto it = outputs.find(t.id);
        if (it != outputs.end()) t.location = it->second.table_rect;
      }
      (*data)->pivot_outputs = std::move(outputs);
    }
  }
  sync_pivot_engine(sheet);
  sync_pivot_charts();
}

std::expected<void, Error> Workbook::check_pivot_edit(const RangeRef& range) const {
  const SheetData& data = sheet_data(range.sheet);
  if (data.pivots.empty()) return {};
  const PivotRect rect{std::min(range.r0, range.r1), std::min(range.c0, range.c1), std::max(range.r0, range.r1),
                       std::max(range.c0, range.c1)};
  for (const PivotTable& t : data.pivots) {
    if (inverted(t.location) || !meets(t.location, rect)) continue;
    const auto it = data.pivot_outputs.find(t.id);
    if (it == data.pivot_outputs.end() || any_cell_in(it->second, rect))
      return std::unexpected(Error::of(Error::Kind::PivotCellEdit));
  }
  return {};
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> Workbook::pivot_cells_in(const RangeRef& range) const {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  const SheetData& data = sheet_data(range.sheet);
  const PivotRect rect{std::min(range.r0, range.r1), std::min(range.c0, range.c1), std::max(range.r0, range.r1),
                       std::max(range.c0, range.c1)};
  for (const PivotTable& t : data.pivots) {
    if (inverted(t.location) || !meets(t.location, rect)) continue;
    const auto it = data.pivot_outputs.find(t.id);
    if (it == data.pivot_outputs.end()) continue;
    const PivotOutput& o = it->second;
    for_listed_in(o, rect, [&](const PivotCell& c) {
      out.emplace_back(c.row, c.col);
      return true;
    });
    // A blank block's positions are listed only where the range is small
    // enough to list; its cells show nothing.
    if (o.blank_block) {
      if (const auto part = meet(*o.blank_block, rect)) {
        const std::uint64_t area = (std::uint64_t{part->r1} - part->r0 + 1) * (std::uint64_t{part->c1} - part->c0 + 1);
        if (area <= kMaxWalkedBlock) {
          for (std::uint32_t row = part->r0;; ++row) {
            for (std::uint32_t col = part->c0;; ++col) {
              out.emplace_back(row, col);
              if (col == part->c1) break;
            }
            if (row == part->r1) break;
          }
        }
      }
    }
  }
  return out;
}

}  // namespace model_sheet
