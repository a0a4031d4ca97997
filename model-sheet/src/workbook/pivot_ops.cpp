// Creating, replacing, deleting, copying and moving pivot tables. Each keeps
// the registry consistent (ids, names, caches, outputs), renders the new
// state or clears the old cells, and takes back what it added when the
// render is refused.
#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>

#include "engine_formula/value/text.h"
#include "model_sheet/pivot/book.h"
#include "model_sheet/tables/table.h"
#include "model_sheet/workbook/workbook.h"
#include "workbook/pivots_internal.h"

namespace model_sheet {

using pivot::PivotCell;
using pivot::PivotRect;

namespace {

constexpr std::uint32_t kRows = 1'048'576;
constexpr std::uint32_t kCols = 16'384;

std::uint64_t pos(std::uint32_t row, std::uint32_t col) { return (std::uint64_t{row} << 32) | col; }

bool inverted(const PivotRect& r) { return r.r0 > r.r1 || r.c0 > r.c1; }

bool meets(const PivotRect& a, const PivotRect& b) {
  return a.r0 <= b.r1 && b.r0 <= a.r1 && a.c0 <= b.c1 && b.c0 <= a.c1;
}

bool has_cell(const PivotOutput& out, std::uint32_t row, std::uint32_t col) {
  return out.index.contains(pos(row, col)) || (out.blank_block && out.blank_block->contains(row, col));
}

// Content of the cell's own: a constant or a formula, not a spilled value.
bool holds(const CellContent& c) { return !c.is_empty() && !c.is_spilled(); }

// The target cell and sheet of a create, copy or move.
std::expected<void, Error> check_target(const Workbook& wb, SheetId sheet, std::uint32_t row, std::uint32_t col) {
  if (row >= kRows || col >= kCols) return std::unexpected(Error::of(Error::Kind::InvalidRange));
  if (!wb.engine.sheet_name(sheet)) return std::unexpected(Error::unknown_sheet(sheet));
  return {};
}

// Caches share when their sources are of one kind with the same corners
// and names byte for byte: no case folding, so Sales and sales differ.
bool same_source(const pivot::PivotSource& a, const pivot::PivotSource& b) { return a == b; }

// The stored cells (content or an own style) of a rectangle clipped to the
// sheet, collected before any of them changes: never position by position.
std::vector<CellCoord> stored_cells(const Workbook& wb, SheetId sheet, const PivotRect& rect) {
  std::vector<CellCoord> out;
  if (inverted(rect) || rect.r0 >= kRows || rect.c0 >= kCols) return out;
  const RangeRef range(sheet, rect.r0, rect.c0, std::min(rect.r1, kRows - 1), std::min(rect.c1, kCols - 1));
  CellWalk walk = wb.cells_in(range);
  while (std::optional<CellItem> item = walk.next()) out.push_back(item->coord);
  return out;
}

void take_out(Workbook& wb, SheetId sheet, std::uint32_t id) {
  auto data = wb.sheet_data_mut(sheet);
  if (!data) return;
  std::erase_if((*data)->pivots, [&](const PivotTable& t) { return t.id == id; });
  (*data)->pivot_outputs.erase(id);
}

// `value` + `to` − `from` held between 0 and `top`, in signed 64 bits: the
// difference is negative for a move up or left.
std::uint32_t shifted(std::uint32_t value, std::uint32_t from, std::uint32_t to, std::uint32_t top) {
  const std::int64_t v = std::int64_t{value} + (std::int64_t{to} - std::int64_t{from});
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, top));
}

}  // namespace

PivotRect pivot::moved_location(const PivotRect& old, std::uint32_t row, std::uint32_t col) noexcept {
  return PivotRect{row, col, shifted(old.r1, old.r0, row, kRows - 1), shifted(old.c1, old.c0, col, kCols - 1)};
}

std::expected<std::pair<std::uint32_t, Recalc>, Error> Workbook::create_pivot(const pivot::PivotSource& source,
                                                                             SheetId sheet, std::uint32_t row,
                                                                             std::uint32_t col,
                                                                             pivot::PivotFields fields) {
  if (auto ok = check_target(*this, sheet, row, col); !ok) return std::unexpected(std::move(ok.error()));

  std::optional<PivotCache> fresh;
  std::uint32_t cache_id = 0;
  const auto shared = std::ranges::find_if(pivot_caches, [&](const PivotCache& c) {
    return !c.stale && !c.raw && same_source(c.source, source);
  });
  if (shared != pivot_caches.end()) {
    cache_id = shared->id;
  } else {
    auto read = read_pivot_source(source);
    if (!read) return std::unexpected(std::move(read.error()));
    PivotCache c;
    c.id = next_pivot_cache_id();
    c.source = source;
    c.fields = std::move(read->first);
    c.records = pivot::Shared<std::vector<pivot::Record>>(std::move(read->second));
    c.normalize();
    cache_id = c.id;
    fresh = std::move(c);
  }

  const std::uint32_t id = next_pivot_id();
  PivotTable table(id, next_pivot_name(), cache_id, row, col);
  table.set_fields(std::move(fields));
  const PivotCache& cache = fresh ? *fresh : *shared;
  if (auto ok = table.validate(cache); !ok) return std::unexpected(std::move(ok.error()));

  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  if (fresh) pivot_caches.push_back(std::move(*fresh));
  (*data)->pivots.push_back(std::move(table));

  const std::pair<SheetId, std::uint32_t> one{sheet, id};
  auto done = render_pivots(std::span(&one, 1));
  if (!done) {
    take_out(*this, sheet, id);
    if (fresh) std::erase_if(pivot_caches, [&](const PivotCache& c) { return c.id == cache_id; });
    return std::unexpected(std::move(done.error()));
  }
  return std::pair{id, std::move(*done)};
}

std::expected<Recalc, Error> Workbook::update_pivot(std::uint32_t id, PivotTable definition) {
  auto place = locate_pivot(id);
  if (!place) return std::unexpected(std::move(place.error()));
  const auto [sheet, at] = *place;
  PivotTable before = sheet_data(sheet).pivots[at];
  if (before.raw) return std::unexpected(pivots::invalid("this pivot table is read-only"));
  const PivotCache* cache = pivot_cache(before.cache_id);
  if (!cache) return std::unexpected(pivots::invalid("no cache"));

  PivotTable next = std::move(definition);
  next.id = before.id;
  next.cache_id = before.cache_id;
  next.location = before.location;
  next.raw.reset();
  // A field that is laid out filters through its own axis or report-filter
  // entry; a field-filter entry is what keeps the selection of a field on no
  // axis (a slicer's), so only those stay.
  std::unordered_set<std::uint32_t> laid_out;
  for (const auto* axis : {&next.rows, &next.cols})
    for (const pivot::AxisField& a : *axis) laid_out.insert(a.field);
  for (const pivot::PageField& p : next.filters) laid_out.insert(p.field);
  std::erase_if(next.field_filters, [&](const pivot::PageField& p) { return laid_out.contains(p.field); });

  if (auto ok = next.validate(*cache); !ok) return std::unexpected(std::move(ok.error()));
  const std::string lower = engine_formula::value::to_lower_full(next.name);
  for (SheetId s : pivots::live_sheets(*this))
    for (const PivotTable& t : sheet_data(s).pivots)
      if (t.id != id && engine_formula::value::to_lower_full(t.name) == lower)
        return std::unexpected(pivots::invalid("the name " + tables::quoted(next.name) + " is taken"));

  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  (*data)->pivots[at] = std::move(next);
  const std::pair<SheetId, std::uint32_t> one{sheet, id};
  auto done = render_pivots(std::span(&one, 1));
  if (!done) {
    if (auto again = sheet_data_mut(sheet)) (*again)->pivots[at] = std::move(before);
  }
  return done;
}

std::expected<Recalc, Error> Workbook::delete_pivot(std::uint32_t id) {
  auto place = locate_pivot(id);
  if (!place) return std::unexpected(std::move(place.error()));
  const auto [sheet, at] = *place;
  if (!engine.sheet_name(sheet)) return std::unexpected(Error::unknown_sheet(sheet));
  auto data_or = sheet_data_mut(sheet);
  if (!data_or) return std::unexpected(std::move(data_or.error()));
  SheetData* data = *data_or;
  const PivotRect location = data->pivots[at].location;
  data->pivots.erase(data->pivots.begin() + static_cast<std::ptrdiff_t>(at));
  std::optional<PivotOutput> output;
  if (auto node = data->pivot_outputs.extract(id)) output = std::move(node.mapped());

  engine.begin_batch();
  // The cells to clear: the output's own, then the stored cells of a blank
  // block; without an output, the stored cells of the location. Clearing a
  // cell that holds nothing and has no style of its own changes nothing, so
  // walking only stored cells gives the result a walk of every position
  // would, also for a read-only location spanning the whole sheet.
  std::vector<CellCoord> cells;
  if (output) {
    cells.reserve(output->cells.size());
    for (const PivotCell& c : output->cells) cells.push_back(CellCoord{sheet, c.row, c.col});
    if (output->blank_block) {
      for (const CellCoord& c : stored_cells(*this, sheet, *output->blank_block))
        if (!output->index.contains(pos(c.row, c.col))) cells.push_back(c);
    }
  } else {
    cells = stored_cells(*this, sheet, location);
  }
  std::optional<Error> failure;
  for (const CellCoord& c : cells) {
    journal(c);
    if (auto ok = engine.clear(c); !ok) {
      failure = Error(std::move(ok.error()));
      break;
    }
    data->set_cell_style(c.row, c.col, 0);
  }
  sync_pivot_engine(sheet);
  Recalc recalc = engine.end_batch();

  std::unordered_set<std::uint32_t> used;
  for (SheetId s : pivots::live_sheets(*this))
    for (const PivotTable& t : sheet_data(s).pivots) used.insert(t.cache_id);
  std::erase_if(pivot_caches, [&](const PivotCache& c) { return !used.contains(c.id); });

  if (failure) return std::unexpected(std::move(*failure));
  return recalc;
}

std::expected<std::pair<std::uint32_t, Recalc>, Error> Workbook::copy_pivot(
    std::uint32_t id, SheetId sheet, std::uint32_t row, std::uint32_t col,
    std::optional<std::pair<std::uint32_t, std::uint32_t>> filter_choice) {
  if (auto ok = check_target(*this, sheet, row, col); !ok) return std::unexpected(std::move(ok.error()));
  auto place = locate_pivot(id);
  if (!place) return std::unexpected(std::move(place.error()));
  PivotTable copy = sheet_data(place->first).pivots[place->second];
  if (copy.raw) return std::unexpected(pivots::invalid("this pivot table is read-only"));
  if (filter_choice) {
    const auto page = std::ranges::find(copy.filters, filter_choice->first, &pivot::PageField::field);
    if (page == copy.filters.end()) return std::unexpected(pivots::invalid("the field is not a filter"));
    page->selected = pivot::PageSelection::Items{pivot::ItemSet{filter_choice->second}};
  }
  const std::uint32_t fresh = next_pivot_id();
  copy.id = fresh;
  copy.name = next_pivot_name();
  copy.location = PivotRect{row, col, row, col};

  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  (*data)->pivots.push_back(std::move(copy));
  const std::pair<SheetId, std::uint32_t> one{sheet, fresh};
  auto done = render_pivots(std::span(&one, 1));
  if (!done) {
    take_out(*this, sheet, fresh);
    return std::unexpected(std::move(done.error()));
  }
  return std::pair{fresh, std::move(*done)};
}

std::expected<Recalc, Error> Workbook::move_pivot(std::uint32_t id, SheetId sheet, std::uint32_t row,
                                                  std::uint32_t col) {
  if (auto ok = check_target(*this, sheet, row, col); !ok) return std::unexpected(std::move(ok.error()));
  auto place = locate_pivot(id);
  if (!place) return std::unexpected(std::move(place.error()));
  const auto [from, at] = *place;
  PivotTable moved = sheet_data(from).pivots[at];
  moved.location = pivot::moved_location(moved.location, row, col);
  const PivotCache* cache = pivot_cache(moved.cache_id);
  if (!cache) return std::unexpected(pivots::invalid("no cache"));
  if (moved.raw) return std::unexpected(pivots::invalid("this pivot table is read-only"));
  auto computed = moved.compute(*cache);
  if (!computed) return std::unexpected(std::move(computed.error()));
  PivotOutput out = std::move(*computed);

  std::optional<PivotOutput> previous;
  {
    const auto& outputs = sheet_data(from).pivot_outputs;
    if (const auto it = outputs.find(id); it != outputs.end()) previous = it->second;
  }

  // Cells the new output may not take: its own old cells on the same sheet
  // are free; other pivot tables' locations and cells holding content block.
  const bool same_sheet = from == sheet;
  const auto own = [&](std::uint32_t r, std::uint32_t c) { return same_sheet && previous && has_cell(*previous, r, c); };
  const SheetData& target = sheet_data(sheet);
  std::vector<PivotRect> others;
  if (!inverted(out.table_rect)) {
    for (const PivotTable& t : target.pivots)
      if (t.id != id && !inverted(t.location) && meets(t.location, out.table_rect)) others.push_back(t.location);
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> blocked;
  std::unordered_set<std::uint64_t> by_content;
  const engine_formula::Sheet* s = engine.sheet(sheet);
  const bool walk_stored = s && !inverted(out.table_rect) && s->stored_count() < out.cells.size();
  if (walk_stored) {
    // Fewer stored cells than output cells: find the occupied ones among them.
    const PivotRect& r = out.table_rect;
    s->for_each_stored_in(engine_formula::engine::Rect{r.r0, r.c0, r.r1, r.c1},
                          [&](std::uint64_t key, const CellContent& content) {
                            if (holds(content)) by_content.insert(key);
                          });
  }
  for (const PivotCell& c : out.cells) {
    if (own(c.row, c.col)) continue;
    bool is_blocked = std::ranges::any_of(others, [&](const PivotRect& r) { return r.contains(c.row, c.col); });
    if (!is_blocked) {
      if (walk_stored)
        is_blocked = by_content.contains(engine_formula::engine::cell_key(c.row, c.col));
      else
        is_blocked = s && holds(engine.content(CellCoord{sheet, c.row, c.col}));
    }
    if (is_blocked) blocked.emplace_back(c.row, c.col);
  }
  if (!blocked.empty()) {
    const PivotRect b = pivot::bounding(blocked);
    return std::unexpected(Error::pivot_overlap(CellRect{b.r0, b.c0, b.r1, b.c1}));
  }

  auto target_data = sheet_data_mut(sheet);
  if (!target_data) return std::unexpected(std::move(target_data.error()));
  if (auto from_data = sheet_data_mut(from)) {
    auto& list = (*from_data)->pivots;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
    (*from_data)->pivot_outputs.erase(id);
  }
  (*target_data)->pivots.push_back(std::move(moved));

  engine.begin_batch();
  auto written = write_render(pivot::Render{std::move(out), sheet, id}, previous ? &*previous : nullptr, from);
  sync_pivot_engine(from);
  if (!same_sheet) sync_pivot_engine(sheet);
  sync_pivot_charts();
  Recalc recalc = engine.end_batch();
  if (!written) return std::unexpected(std::move(written.error()));
  return recalc;
}

}  // namespace model_sheet
