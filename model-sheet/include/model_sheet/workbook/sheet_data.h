// SheetData: everything the workbook keeps for one sheet beside the engine's
// cells (cell and line styles, line settings, merges, view and format, page
// breaks, protection, outline settings, and the sheet objects of the feature
// areas), and DEFAULT_SHEET, the shared empty sheet that readers of sheets
// without data see.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core_model/color.h"
#include "model_sheet/protection/protection.h"
#include "model_sheet/workbook/cell_style_map.h"
#include "model_sheet/workbook/line_map.h"
#include "model_sheet/workbook/lines.h"
#include "model_sheet/workbook/merge.h"
#include "model_sheet/workbook/object_kinds.h"
#include "model_sheet/workbook/shared_list.h"
#include "model_sheet/workbook/view.h"

namespace model_sheet {

// Where outline summary lines lie.
struct OutlineProps {
  bool summary_below = true;
  bool summary_right = true;
  friend bool operator==(const OutlineProps&, const OutlineProps&) = default;
};

struct SheetData {
  // Made, copied, moved and destroyed in sheet_data.cpp, where the records
  // only named in object_kinds.h (chart objects) are complete.
  SheetData();
  SheetData(const SheetData&);
  SheetData(SheetData&&) noexcept;
  SheetData& operator=(const SheetData&);
  SheetData& operator=(SheetData&&) noexcept;
  ~SheetData();

  // Styles of single cells, with the per-row and per-column counts that give
  // the style extent (CellStyleMap::last_row / last_col).
  CellStyleMap cell_styles;
  std::map<std::uint32_t, ColInfo> cols;  // never a default record
  // Never a default record. Rows can be many (a height of their own on
  // every row): their keys move in place under row edits.
  LineMap<RowInfo> rows;
  std::vector<MergeRect> merges;          // ascending, no two intersecting

  // Sheet objects of the feature areas; sheet_objects.h moves them.
  std::optional<AutoFilter> auto_filter;
  std::optional<SortState> sort_state;
  std::vector<CfRule> cf_rules;
  std::vector<DataValidation> validations;
  std::vector<ChartObject> charts;
  std::vector<SparklineGroup> sparklines;
  // Shared between copies; a writer changes its own copy (shared_list.h).
  SharedList<annotations::Note> notes;
  SharedList<Thread> threads;
  SharedList<annotations::Hyperlink> hyperlinks;
  std::vector<PivotTable> pivots;
  std::unordered_map<std::uint32_t, PivotOutput> pivot_outputs;
  tables::TableList tables;  // shared between copies; replaced whole
  std::vector<Slicer> slicers;

  std::vector<std::uint32_t> row_breaks;  // ascending, 1..LAST_ROW
  std::vector<std::uint32_t> col_breaks;  // ascending, 1..LAST_COL
  std::vector<Picture> pictures;
  std::optional<SheetProtection> protection;

  std::optional<core_model::Color> tab_color;
  SheetFormat format;
  SheetView view;
  OutlineProps outline;
  bool hidden = false;
  bool very_hidden = false;  // set only together with hidden
  bool chart_sheet = false;

  // The cell's own style (0 removes it); no checks, the caller has made them.
  void set_cell_style(std::uint32_t row, std::uint32_t col, StyleId id) {
    cell_styles.set(row, col, id);
  }
  // Takes over a complete new map of cell styles.
  void replace_cell_styles(CellStyleMap styles) { cell_styles = std::move(styles); }
  // Store without checks; a default record removes the line's entry.
  void set_col(std::uint32_t col, const ColInfo& info);
  // set_col for every column of first..last, in one pass over the map.
  void set_col_run(std::uint32_t first, std::uint32_t last, const ColInfo& info);
  void set_row(std::uint32_t row, const RowInfo& info);
  // set_row for each entry of a list whose rows strictly ascend, in one
  // pass over the map: each record is written beside the previous one.
  void set_rows(std::span<const std::pair<std::uint32_t, RowInfo>> ascending);

  // The row's, then the column's line style; none when neither has one.
  std::optional<StyleId> line_style(std::uint32_t row, std::uint32_t col) const;
  // Own style, else the row's, else the column's, else 0.
  StyleId effective_style(std::uint32_t row, std::uint32_t col) const;
  // The same styles for a whole row at once: those of the row's cells in
  // columns 0..styles.size()-1, the cells' own read by the runs the row
  // holds rather than looked up one by one. `col_lines` holds at least as
  // many columns' line styles (col_line_styles), taken once for many rows.
  void row_styles(std::uint32_t row, std::span<const std::optional<StyleId>> col_lines,
                  std::span<StyleId> styles) const;
  // Each line style of the columns 0..last_col (none without one).
  std::vector<std::optional<StyleId>> col_line_styles(std::uint32_t last_col) const;
};

// The one order a cell's style is taken in, by every reader of a cell or a
// row: its own (0 for none), else its row's line style, else its column's,
// else 0. `row_line` and `col_line` give each line's style as an
// optional<StyleId>, asked only when the ones before give none.
template <class RowLine, class ColLine>
StyleId pick_style(StyleId own, RowLine&& row_line, ColLine&& col_line) {
  if (own != 0) return own;
  if (const std::optional<StyleId> row = row_line()) return *row;
  return col_line().value_or(0);
}

// The shared, never written empty sheet, built once on first use.
const SheetData& default_sheet() noexcept;

}  // namespace model_sheet
