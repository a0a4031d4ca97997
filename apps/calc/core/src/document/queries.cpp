// The document's read-only queries: finding cells, the used range, the
// workbook-level state, the region snapshot the grid paints from and the
// values of an AutoFilter column; and storing the scroll position before a
// save.
#include "calc_core/document/pivot_queries.h"
#include <algorithm>
#include <fmt/format.h>

#include "calc_core/document/sparkline_queries.h"
#include "document/sheet_views.h"
#include "engine_formula/value/text.h"

namespace calc_core {
namespace {

using engine_formula::value::is_ascii;
using engine_formula::value::to_lower_full;

// Lower-cases `text` into `scratch` unless case matters; ASCII texts take the
// byte-wise mapping, which is the full mapping there.
std::string_view folded(std::string_view text, bool match_case, std::string& scratch) {
  if (match_case) return text;
  if (is_ascii(text)) {
    scratch.assign(text);
    for (char& c : scratch) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  } else {
    scratch = to_lower_full(text);
  }
  return scratch;
}

bool text_matches(std::string_view text, std::string_view needle, bool match_case, bool whole_cell,
                  std::string& scratch) {
  std::string_view hay = folded(text, match_case, scratch);
  return whole_cell ? hay == needle : hay.find(needle) != std::string_view::npos;
}

bool overlaps(const model_sheet::MergeRect& m, std::uint32_t r0, std::uint32_t c0, std::uint32_t r1,
              std::uint32_t c1) {
  return m.r0 <= r1 && m.r1 >= r0 && m.c0 <= c1 && m.c1 >= c0;
}

}  // namespace

std::expected<std::vector<FoundCell>, CalcError> CalcDocument::find_cells(std::optional<SheetId> sheet,
                                                                        std::string_view query, bool match_case,
                                                                        bool whole_cell) const {
  std::vector<SheetId> searched;
  if (sheet) {
    auto live = this->sheet(*sheet);
    if (!live) return std::unexpected(live.error());
    searched.push_back(*sheet);
  } else {
    for (const auto& [id, name] : workbook.sheets()) searched.push_back(id);
  }
  std::vector<FoundCell> found;
  if (query.empty()) return found;
  std::string needle_scratch;
  const std::string needle(folded(query, match_case, needle_scratch));
  std::string scratch;
  for (SheetId id : searched) {
    // Every entry of the engine's content map: constants, formulas and the
    // cells a spilled result covers; a cell with only a style has none.
    std::vector<CellCoord> candidates;
    for (const auto& [cell, content] : workbook.engine.cells(id)) candidates.push_back(cell);
    std::sort(candidates.begin(), candidates.end(), [](const CellCoord& a, const CellCoord& b) {
      return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    SheetViews views(workbook, id);
    for (const CellCoord& cell : candidates) {
      CellView view = views.view(cell.row, cell.col);
      if (text_matches(view.input, needle, match_case, whole_cell, scratch) ||
          text_matches(view.display, needle, match_case, whole_cell, scratch)) {
        found.push_back(FoundCell{id, cell.row, cell.col, std::move(view.input), std::move(view.display)});
      }
    }
  }
  return found;
}

std::expected<std::optional<engine_formula::UsedRange>, CalcError> CalcDocument::used_range(SheetId sheet) const {
  auto live = this->sheet(sheet);
  if (!live) return std::unexpected(live.error());
  return workbook.used_range(sheet);
}

std::expected<void, CalcError> CalcDocument::set_scroll(const SheetScroll& scroll) {
  auto live = this->sheet(scroll.sheet);
  if (!live) return std::unexpected(live.error());
  model_sheet::SheetView view = workbook.sheet_view(scroll.sheet);
  // With frozen panes the first row and column shown belong to the panes,
  // not to the scroll position.
  if (view.frozen_rows == 0 && view.frozen_cols == 0) {
    view.top_row = scroll.top_row;
    view.left_col = scroll.left_col;
  }
  view.pane_row = scroll.pane_row;
  view.pane_col = scroll.pane_col;
  auto stored = workbook.set_sheet_view(scroll.sheet, view);
  if (!stored) return std::unexpected(CalcError(stored.error()));
  return {};
}

WorkbookInfo CalcDocument::info() const {
  WorkbookInfo out;
  out.sheets = sheet_infos();
  const auto styles = workbook.styles.iter();
  out.styles.assign(styles.begin(), styles.end());
  out.revision = 0;
  out.names = name_infos();
  out.persons = workbook.persons;
  out.stale_pivots = workbook.stale_pivots();
  if (workbook.protection && (workbook.protection->lock_structure || workbook.protection->lock_windows)) {
    out.workbook_protection = workbook.protection;
  }
  out.active_sheet = workbook.active_sheet();
  out.table_styles = workbook.table_styles;
  out.calc = calc_state();
  if (xlsx && xlsx->color_scheme && xlsx->color_scheme->colors != core_model::ColorScheme{}.colors) {
    for (const core_model::Rgb& c : xlsx->color_scheme->colors)
      out.theme_colors.push_back(fmt::format("{:02X}{:02X}{:02X}", c.r, c.g, c.b));
  }
  return out;
}

namespace {

// The runs of hidden lines that meet [first, last], each followed past the
// ends over the stored line records (consecutive indexes, all hidden), so
// the cost follows the records, never the indexes between them.
template <class Lines, class Hidden>
std::vector<std::array<std::uint32_t, 2>> hidden_runs(const Lines& lines, std::uint32_t first, std::uint32_t last,
                                                      Hidden hidden) {
  std::vector<std::array<std::uint32_t, 2>> out;
  auto it = lines.lower_bound(first);
  while (it != lines.end() && it->first <= last) {
    if (!hidden(it->second)) {
      ++it;
      continue;
    }
    std::uint32_t start = it->first;
    if (out.empty()) {
      // The run may begin before the rectangle.
      for (auto back = it; back != lines.begin();) {
        --back;
        if (back->first + 1 != start || !hidden(back->second)) break;
        start = back->first;
      }
    }
    std::uint32_t end = it->first;
    for (++it; it != lines.end() && it->first == end + 1 && hidden(it->second); ++it) end = it->first;
    out.push_back({start, end});
  }
  return out;
}

// Calls f(row, col, content) for the block's walked cells merged with its
// annotated cells, ascending, each cell once (content null for a cell the
// walk does not yield).
template <class F>
void walk_cells(const SnapshotCells::Block& block, F&& f) {
  model_sheet::CellWalk walk = block.workbook->cells_in(block.range);
  auto extra = block.annotated.begin();
  const auto end = block.annotated.end();
  while (auto item = walk.next()) {
    const std::pair<std::uint32_t, std::uint32_t> at{item->coord.row, item->coord.col};
    for (; extra != end && *extra < at; ++extra) f(extra->first, extra->second, nullptr);
    if (extra != end && *extra == at) ++extra;
    f(at.first, at.second, item->content);
  }
  for (; extra != end; ++extra) f(extra->first, extra->second, nullptr);
}

}  // namespace

std::expected<RegionSnapshot, CalcError> CalcDocument::snapshot_to_write(SheetId sheet, std::uint32_t r0,
                                                                         std::uint32_t c0, std::uint32_t r1,
                                                                         std::uint32_t c1) const {
  auto region = range(sheet, r0, c0, r1, c1);
  if (!region) return std::unexpected(region.error());
  RegionSnapshot out;
  out.sheet = sheet;
  out.r0 = r0;
  out.c0 = c0;
  out.r1 = r1;
  out.c1 = c1;

  // The walk yields cells with content or an own style in ascending (row,
  // col) order, cut at the used range; the cells of notes and comment
  // threads join it. Pivot output joins once it keeps cell positions.
  // The walk's cells are at most the block cut at the used range, mostly
  // no more than the sheet's stored cells.
  std::uint64_t estimate = 0;
  if (const std::optional<engine_formula::UsedRange> used = workbook.used_range(sheet)) {
    const std::uint32_t last_row = std::min(r1, used->last_row), last_col = std::min(c1, used->last_col);
    if (last_row >= r0 && last_col >= c0) {
      estimate = (std::uint64_t{last_row} - r0 + 1) * (std::uint64_t{last_col} - c0 + 1);
    }
    const engine_formula::Sheet* cells = workbook.engine.sheet(sheet);
    estimate = std::min<std::uint64_t>(estimate, cells ? cells->stored_count() : 0);
  }
  out.cells.block = SnapshotCells::Block{&workbook, *region, static_cast<std::size_t>(estimate), annotated_cells(*region)};

  for (auto it = workbook.cols(sheet).lower_bound(c0); it != workbook.cols(sheet).end() && it->first <= c1; ++it) {
    const model_sheet::ColInfo& c = it->second;
    out.cols.push_back(ColView{it->first, c.width, c.hidden, c.style, c.outline_level, c.collapsed});
  }
  for (auto it = workbook.rows(sheet).lower_bound(r0); it != workbook.rows(sheet).end() && it->first <= r1; ++it) {
    const model_sheet::RowInfo& r = it->second;
    out.rows.push_back(RowView{it->first, r.height, r.hidden, r.style, r.filtered, r.outline_level, r.collapsed});
  }
  out.hidden_rows = hidden_runs(workbook.rows(sheet), r0, r1,
                                [](const model_sheet::RowInfo& r) { return r.hidden || r.filtered; });
  out.hidden_cols = hidden_runs(workbook.cols(sheet), c0, c1, [](const model_sheet::ColInfo& c) { return c.hidden; });
  out.format = workbook.sheet_format(sheet);
  for (const model_sheet::MergeRect& m : workbook.merges(sheet)) {
    if (overlaps(m, r0, c0, r1, c1)) out.merges.push_back(m);
  }
  out.cf = region_cf(sheet, r0, c0, r1, c1);
  // Every chart of the sheet, wherever it lies, and the sparkline groups
  // shown here, and every pivot table of the sheet; validations are listed
  // by their feature.
  out.charts = workbook.sheet_data(sheet).charts;
  out.pivots = pivot_summaries(*this, sheet);
  out.sparklines = region_sparklines(*this, sheet, r0, c0, r1, c1);
  return out;
}

std::vector<CellCf> CalcDocument::region_cf(SheetId sheet, std::uint32_t r0, std::uint32_t c0, std::uint32_t r1,
                                            std::uint32_t c1) const {
  std::vector<CellCf> out;
  auto results = workbook.effective_cf(engine_formula::RangeRef(sheet, r0, c0, r1, c1));
  out.reserve(results.size());
  for (auto& [cell, cf] : results) out.push_back(CellCf{cell.row, cell.col, std::move(cf)});
  return out;
}

std::expected<RegionSnapshot, CalcError> CalcDocument::snapshot(SheetId sheet, std::uint32_t r0, std::uint32_t c0,
                                                                std::uint32_t r1, std::uint32_t c1) const {
  auto out = snapshot_to_write(sheet, r0, c0, r1, c1);
  if (!out) return out;
  const SnapshotCells::Block block = *out->cells.block;
  out->cells.block.reset();
  // A block the grid paints takes room for all its cells at once; a larger
  // one grows with what the walk finds.
  constexpr std::size_t kReservedCells = 4096;
  if (block.estimate <= kReservedCells) out->cells.reserve(block.estimate);
  SheetViews views(workbook, sheet);
  walk_cells(block, [&](std::uint32_t row, std::uint32_t col, const engine_formula::CellContent* content) {
    views.view_into(out->cells.emplace_back(), row, col, content);
  });
  return out;
}

codec::json::Status SnapshotCells::read(const codec::json::Reader& r, const codec::json::Value& v,
                                        SnapshotCells& out) {
  out.block.reset();
  return codec::json::Codec<std::vector<CellView>>::read(r, v, out);
}

void SnapshotCells::write(codec::json::Writer& w, const SnapshotCells& cells) {
  if (!cells.block) {
    codec::json::Codec<std::vector<CellView>>::write(w, cells);
    return;
  }
  const Block& block = *cells.block;
  SheetViews views(*block.workbook, block.range.sheet);
  w.begin_array();
  walk_cells(block, [&](std::uint32_t row, std::uint32_t col, const engine_formula::CellContent* content) {
    views.write(w, row, col, content);
  });
  w.end_array();
}

std::expected<std::vector<model_sheet::FilterValue>, CalcError> CalcDocument::filter_values(SheetId sheet,
                                                                                          std::uint32_t col) const {
  auto live = this->sheet(sheet);
  if (!live) return std::unexpected(live.error());
  auto values = workbook.filter_values(*live, col);
  if (!values) return std::unexpected(CalcError(std::move(values.error())));
  return std::move(*values);
}

std::expected<std::vector<ColumnTexts>, CalcError> CalcDocument::widest_texts(
    SheetId sheet, std::span<const std::uint32_t> cols) const {
  auto live = this->sheet(sheet);
  if (!live) return std::unexpected(live.error());
  if (cols.size() > kWideTextColumns || !std::ranges::is_sorted(cols) ||
      std::ranges::adjacent_find(cols) != cols.end() ||
      (!cols.empty() && cols.back() > engine_formula::LAST_COL))
    return std::unexpected(CalcError::invalid_range());
  const engine_formula::Sheet* cells = workbook.engine.sheet(*live);
  if (!cells || cols.empty()) return std::vector<ColumnTexts>{};
  // The candidates of each asked column, kept as a heap whose top is the
  // narrowest, so that each stored cell costs one comparison once a column
  // has its fill.
  struct Candidate {
    double units;
    std::uint32_t row;
    std::string display;
    StyleId style;
  };
  const auto wider = [](const Candidate& a, const Candidate& b) {
    return a.units != b.units ? a.units > b.units : a.row < b.row;
  };
  std::vector<std::vector<Candidate>> kept(cols.size());
  SheetViews views(workbook, *live);
  const model_sheet::SheetData& data = workbook.sheet_data(*live);
  const engine_formula::engine::Rect span{0, cols.front(), engine_formula::LAST_ROW, cols.back()};
  cells->for_each_stored_in(span, [&](std::uint64_t key, const engine_formula::CellContent&) {
    const std::uint32_t row = engine_formula::engine::key_row(key), col = engine_formula::engine::key_col(key);
    const auto at = std::ranges::lower_bound(cols, col);
    if (at == cols.end() || *at != col) return;
    const model_sheet::CellStyle& style = workbook.styles.get(data.effective_style(row, col));
    if (style.alignment.wrap_text.value_or(false)) return;
    CellView view = views.view(row, col);
    if (view.display.empty()) return;
    const double size = style.font.size ? style.font.size->hundredths / 100.0 : 11.0;
    Candidate c{model_sheet::numfmt::text_units(view.display) * size, row, std::move(view.display), view.style};
    std::vector<Candidate>& heap = kept[static_cast<std::size_t>(at - cols.begin())];
    if (heap.size() < kWideTextsPerColumn) {
      heap.push_back(std::move(c));
      std::ranges::push_heap(heap, wider);
    } else if (wider(c, heap.front())) {
      std::ranges::pop_heap(heap, wider);
      heap.back() = std::move(c);
      std::ranges::push_heap(heap, wider);
    }
  });
  std::vector<ColumnTexts> out;
  for (std::size_t i = 0; i < cols.size(); ++i) {
    if (kept[i].empty()) continue;
    std::ranges::sort_heap(kept[i], wider);
    ColumnTexts column{cols[i], {}};
    for (Candidate& c : kept[i]) column.cells.push_back(WideText{c.row, std::move(c.display), c.style});
    out.push_back(std::move(column));
  }
  return out;
}

}  // namespace calc_core
