// Workbook: the document model. It owns the calculation engine (cell
// contents, values, sheet names and order) and keeps everything else of a
// sheet in one SheetData per sheet id, plus the workbook-wide records (style
// table, protection, calculation settings, and the feature areas' records).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "codec/json/record.h"
#include "core_model/color.h"
#include "engine_formula/engine/engine.h"
#include "engine_formula/value/date_serial.h"
#include "model_sheet/condfmt/validate.h"
#include "model_sheet/names/names.h"
#include "model_sheet/outline/outline.h"
#include "model_sheet/picture/pixels.h"
#include "model_sheet/pivot/recommend.h"
#include "model_sheet/protection/protection.h"
#include "model_sheet/sortfilter/look.h"
#include "model_sheet/sortfilter/matcher.h"
#include "model_sheet/style/style_table.h"
#include "model_sheet/table_styles/table_styles.h"
#include "model_sheet/tables/table.h"
#include "model_sheet/workbook/error.h"
#include "model_sheet/workbook/object_kinds.h"
#include "model_sheet/workbook/sheet_data.h"

namespace core_model::chart {
struct Chart;
struct ResolvedChart;
}  // namespace core_model::chart

namespace model_sheet {

using engine_formula::CellContent;
using engine_formula::CellCoord;
using engine_formula::Engine;
using engine_formula::RangeRef;
using engine_formula::Recalc;
using engine_formula::SheetAdded;
using engine_formula::SheetRenamed;
using engine_formula::StructuralOp;
using engine_formula::UsedRange;

enum class CalcMode : std::uint8_t { Automatic = 0, AutomaticNoTables, Manual };

struct CalcSettings {
  CalcMode mode = CalcMode::Automatic;
  bool full_calc_on_load = true;
  bool r1c1 = false;
  friend bool operator==(const CalcSettings&, const CalcSettings&) = default;
};

namespace calc {
// The file's calcMode value: exactly "autoNoTable" or "manual", anything
// else automatic.
CalcMode mode_from_file_name(std::string_view name) noexcept;
}  // namespace calc

constexpr auto json_description(codec::json::type_t<CalcMode>) {
  return codec::json::enumeration<CalcMode>("CalcMode", "automatic", "automaticNoTables", "manual");
}
constexpr auto json_description(codec::json::type_t<CalcSettings>) {
  using namespace codec::json;
  return members("CalcSettings", defaulted("mode", &CalcSettings::mode),
                 defaulted("fullCalcOnLoad", &CalcSettings::full_calc_on_load, true),
                 defaulted("r1c1", &CalcSettings::r1c1));
}

// The key of defined-name metadata: the name after full Unicode lower-casing
// and its scope.
struct NameKey {
  std::string lower_name;
  NameScope scope;
  friend bool operator==(const NameKey&, const NameKey&) = default;
};
struct NameKeyHash {
  std::size_t operator()(const NameKey& k) const noexcept;
};

// One cell handed out by a walk: its own style, never a line style.
struct CellItem {
  CellCoord coord;
  const CellContent* content = nullptr;  // valid while the workbook is unchanged
  StyleId style = 0;
};

class Workbook;

// The chart model and what resolving it gives are named only: the units that
// show, resolve or edit charts include the chart headers.
namespace chart {
struct ResolvedRef;
struct SeriesExtras;
}  // namespace chart

namespace snapshot {
struct WorkbookSnapshot;
struct SheetSnapshot;
}  // namespace snapshot

// The sort request lives in sortfilter/sort.h, which only the sort's users
// include (its key kinds are named Bool, which X11 defines as a macro).
namespace sortfilter {
struct SortSpec;
}  // namespace sortfilter

namespace consolidate {
struct ConsolidateSpec;
struct Entry;
}  // namespace consolidate

namespace textio {
class Records;
struct TextImportOptions;
struct CsvOptions;
struct ImportReport;
}  // namespace textio

// The cells of a range that hold content or an own style, row by row, left
// to right, found from the stored cells only. Lazy: each next() does the work
// up to the next cell.
class CellWalk {
 public:
  std::optional<CellItem> next();

 private:
  friend class Workbook;
  CellWalk(const Workbook& wb, SheetId sheet, std::optional<CellRect> rect);
  // A stored cell, found by key.
  struct Stored {
    std::uint64_t key = 0;
    const CellContent* content = nullptr;
  };
  std::optional<Stored> next_content();
  // The next styled cell and its id; a run of equal cells found once serves
  // every cell of it.
  std::optional<std::pair<CellCoord, StyleId>> next_styled();
  std::optional<CellItem> next_listed();
  std::optional<CellItem> next_stepped();
  void advance_past(std::uint32_t row, std::uint32_t col);

  const Workbook* wb_;
  SheetId sheet_;
  std::optional<CellRect> rect_;  // clipped; none: nothing to walk
  std::uint32_t row_ = 0, col_ = 0;  // the next position to consider
  bool done_ = false;
  // When the range is far larger than the sheet's stored cells, its stored
  // cells and its style runs are listed once, sorted row-major, and merged;
  // else the walk steps through the engine's rows that hold cells, reading
  // each such row's cells of the range directly, and asks the style map for
  // each run.
  bool listed_ = false;
  std::vector<Stored> list_;
  std::size_t list_at_ = 0;
  std::vector<CellStyleMap::Run> runs_;
  std::size_t run_at_ = 0;
  std::uint32_t run_col_ = 0;  // the next cell of runs_[run_at_]
  std::optional<CellStyleMap::Run> run_;
  bool styles_done_ = false;  // no styled cell is left after the cursor
  // Stepped walk: the stored cells of the last row read, from the column
  // where reading began to the range's last column.
  std::vector<Stored> row_cells_;
  std::size_t row_cell_at_ = 0;
  std::optional<std::uint32_t> read_row_;
};

// A name taken out by Workbook::delete_name: the record as it was listed,
// its position in the list before the removal, and the recalculation.
struct DeletedName {
  DefinedName name;
  std::size_t position = 0;
  Recalc recalc;
};

// A table found in the workbook and the sheet it lies on; the pointer is
// valid while that sheet's tables are not replaced.
struct TableHit {
  SheetId sheet;
  const tables::Table* table = nullptr;
};

// A sheet's tables fitted to a row or column edit, and the header cells of
// the columns the edit added (to be written with tables::header_input).
struct HeaderCell {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string name;
  friend bool operator==(const HeaderCell&, const HeaderCell&) = default;
};
struct ShiftedTables {
  std::vector<tables::Table> tables;
  std::vector<HeaderCell> headers;
};

// A table's name and the names of its columns an edit removes.
struct TableColumnsRemoved {
  std::string table;
  std::vector<std::string> columns;
  friend bool operator==(const TableColumnsRemoved&, const TableColumnsRemoved&) = default;
};

// Which page breaks: above rows, or left of columns.
enum class BreakAxis : std::uint8_t { Rows, Cols };

class Workbook {
 public:
  // One sheet "Sheet1" (SheetId 0) with one default SheetData, style 0 only,
  // no active sheet, default calculation settings.
  Workbook();
  // Moved and destroyed in workbook.cpp: a unit that holds a workbook does
  // not instantiate that for every sheet object and cache it owns.
  Workbook(Workbook&&) noexcept;
  Workbook& operator=(Workbook&&) noexcept;
  ~Workbook();

  Engine engine;
  // By SheetId value, removed sheets included (the member behind sheets()).
  std::vector<SheetData> sheets_;
  StyleTable styles;
  std::unordered_map<NameKey, NameMeta, NameKeyHash> name_meta;
  std::vector<Person> persons;
  std::vector<PivotCache> pivot_caches;
  std::optional<PivotJournal> pivot_journal;
  std::optional<WorkbookProtection> protection;
  TableStyles table_styles;
  std::vector<SlicerCache> slicer_caches;
  std::optional<SheetId> active;
  CalcSettings calc;

  // ---- per-sheet data ---------------------------------------------------------
  // The sheet's data, or the shared empty sheet past the end of the list.
  const SheetData& sheet_data(SheetId sheet) const noexcept;
  // UnknownSheet unless the engine holds the sheet live; grows the list.
  [[nodiscard]] std::expected<SheetData*, Error> sheet_data_mut(SheetId sheet);

  // ---- calculation --------------------------------------------------------------
  // Manual mode exactly for CalcMode::Manual; ending manual mode gives the
  // pending cells' recalculation.
  Recalc set_calc_settings(const CalcSettings& settings);
  Recalc recalc_all() { return engine.recalc_all(); }
  Recalc calculate_now() { return engine.calculate_now(); }
  Recalc calculate_sheet(SheetId sheet) { return engine.calculate_sheet(sheet); }
  void begin_batch() { engine.begin_batch(); }
  Recalc end_batch() { return engine.end_batch(); }

  // ---- cell contents (engine failures come back as FromEngine) --------------
  [[nodiscard]] std::expected<Recalc, Error> set_input(const CellCoord& cell,
                                                       std::string_view text);
  [[nodiscard]] std::expected<Recalc, Error> set_content(const CellCoord& cell,
                                                         CellContent content);
  // Empties the content; the cell's style stays.
  [[nodiscard]] std::expected<Recalc, Error> clear(const CellCoord& cell);
  engine_formula::Value value(const CellCoord& cell) const;
  const CellContent& content(const CellCoord& cell) const { return engine.content(cell); }
  std::optional<std::string> formula_text(const CellCoord& cell) const;

  // ---- cell styles --------------------------------------------------------------
  StyleId cell_style_id(const CellCoord& cell) const noexcept;
  // Own style, else the row's, else the column's, else 0.
  StyleId style_id(const CellCoord& cell) const noexcept;
  // The effective style's entry; an id past the table's end reads style 0.
  const CellStyle& style(const CellCoord& cell) const noexcept;
  // Checks the coordinate, then the id, then the sheet; 0 removes the style.
  [[nodiscard]] std::expected<void, Error> set_style(const CellCoord& cell, StyleId id);
  StyleId intern_style(const CellStyle& style) { return styles.intern(style); }
  // Lays `patch` over the effective style of every cell of the range (at
  // most 4,194,304 cells) and gives the cells whose own style changed, row by
  // row. InvalidRange, RangeTooLarge, UnknownSheet, in that order.
  [[nodiscard]] std::expected<std::vector<CellCoord>, Error> apply_style_patch(
      const RangeRef& range, const CellStyle& patch);

  // ---- extent and walks -----------------------------------------------------------
  // Last row and column over contents and own styles; none for an empty or
  // unknown sheet.
  std::optional<UsedRange> used_range(SheetId sheet) const;
  // The cells of the range with content or an own style, cut at the used
  // range. The workbook must not change while the walk is used.
  CellWalk cells_in(const RangeRef& range) const;

  // ---- sheets by name and position --------------------------------------------------
  // Live sheets in tab order.
  std::vector<std::pair<SheetId, std::string>> sheets() const;
  std::optional<SheetId> sheet_id(std::string_view name) const { return engine.sheet_id(name); }
  std::optional<std::size_t> sheet_position(SheetId sheet) const {
    return engine.sheet_position(sheet);
  }

  // ---- sheet management (sheet/sheets.cpp) ----------------------------------------
  // The engine's checks come first; the workbook's own come before any
  // change. Adding, renaming, moving and restoring give the engine's
  // recalculation too, so callers can show values that waited for a sheet.
  [[nodiscard]] std::expected<SheetAdded, Error> add_sheet(std::string_view name);
  // `rewritten`: the cells whose formula text changed, ascending.
  [[nodiscard]] std::expected<SheetRenamed, Error> rename_sheet(SheetId sheet,
                                                                std::string_view name);
  [[nodiscard]] std::expected<Recalc, Error> move_sheet(SheetId sheet, std::size_t position);
  [[nodiscard]] std::expected<Recalc, Error> remove_sheet(SheetId sheet);
  [[nodiscard]] std::expected<Recalc, Error> restore_sheet(SheetId sheet, std::string_view name,
                                                           std::size_t position);
  [[nodiscard]] std::expected<void, Error> set_sheet_visibility(SheetId sheet, bool hidden,
                                                                bool very_hidden);
  bool is_sheet_hidden(SheetId sheet) const noexcept { return sheet_data(sheet).hidden; }
  bool is_sheet_very_hidden(SheetId sheet) const noexcept { return sheet_data(sheet).very_hidden; }
  [[nodiscard]] std::expected<void, Error> set_tab_color(SheetId sheet,
                                                         std::optional<core_model::Color> color);
  std::optional<core_model::Color> tab_color(SheetId sheet) const {
    return sheet_data(sheet).tab_color;
  }
  SheetId active_sheet() const;
  // A copy of the sheet right after it in tab order, with fresh ids and names
  // where they must be unique (sheet/duplicate.cpp).
  [[nodiscard]] std::expected<SheetAdded, Error> duplicate_sheet(SheetId source,
                                                                 std::string_view name);

  // ---- defined names (names/names.cpp) ----------------------------------------------
  // In the engine's order, with the workbook's metadata.
  std::vector<DefinedName> names() const;
  // Same scope exactly, names compared lower-cased; no fallback to the
  // workbook scope.
  std::optional<DefinedName> name(std::string_view name, const NameScope& scope) const;
  std::optional<DefinedName> builtin_name(SheetId sheet, BuiltinName kind) const;
  // The references the name stands for, resolved as if written in A1 of its
  // sheet (the first sheet for a workbook-wide name).
  std::vector<RangeRef> name_ranges(const DefinedName& name) const;
  [[nodiscard]] std::expected<Recalc, Error> define_name(const DefinedName& name);
  [[nodiscard]] std::expected<Recalc, Error> update_name(std::string_view old_name,
                                                         const NameScope& old_scope,
                                                         const DefinedName& name);
  [[nodiscard]] std::expected<DeletedName, Error> delete_name(std::string_view name,
                                                              const NameScope& scope);
  // Replaces the whole list (undo); on refusal nothing changes.
  [[nodiscard]] std::expected<Recalc, Error> set_names(std::span<const DefinedName> names);
  // Sets (text) or clears (none) the sheet's built-in name of that kind.
  [[nodiscard]] std::expected<Recalc, Error> set_builtin_name(
      SheetId sheet, BuiltinName kind, std::optional<std::string_view> refers_to);
  // Records one name's metadata (an entry only while it carries something).
  void put_meta(const DefinedName& name);
  // With (from, to), copies the metadata of from's names to to's; then drops
  // every entry whose name the engine no longer holds.
  void sync_name_meta(std::optional<std::pair<SheetId, SheetId>> copy);

  // ---- structural edits (workbook/structural.cpp) -----------------------------------
  // Whole rows or columns, fanned out over every sheet object; the changed
  // cells come back sorted without repeats.
  [[nodiscard]] std::expected<Recalc, Error> insert_rows(SheetId sheet, std::uint32_t at,
                                                         std::uint32_t count);
  [[nodiscard]] std::expected<Recalc, Error> delete_rows(SheetId sheet, std::uint32_t at,
                                                         std::uint32_t count);
  [[nodiscard]] std::expected<Recalc, Error> insert_cols(SheetId sheet, std::uint32_t at,
                                                         std::uint32_t count);
  [[nodiscard]] std::expected<Recalc, Error> delete_cols(SheetId sheet, std::uint32_t at,
                                                         std::uint32_t count);
  [[nodiscard]] std::expected<Recalc, Error> structural(SheetId sheet, const StructuralOp& op);
  // Many blocks of whole rows (or columns) inserted, or deleted, as one edit:
  // the same result and refusals as the single edits applied from the last
  // block up, with one pass over the cells, formulas and large sheet objects.
  [[nodiscard]] std::expected<Recalc, Error> structural_lines(SheetId sheet,
                                                              const engine_formula::LineEdits& lines);
  // Cells shift within the band between a and b (either order): down or up
  // for a row edit, right or left for a column edit.
  [[nodiscard]] std::expected<Recalc, Error> shift_cells(SheetId sheet, const StructuralOp& op,
                                                         std::uint32_t a, std::uint32_t b);
  // The same shift made by the table commands: the table `own`, when
  // given, is left to its caller (its area is not changed here), the other
  // tables lying wholly inside the band ride along with their cells, and a
  // table the shift would cut is refused (ShiftTable) as by shift_cells. A
  // carried table that would be pushed past the sheet's edge is refused
  // with OutOfRange.
  [[nodiscard]] std::expected<Recalc, Error> shift_table_band(SheetId sheet, std::optional<std::uint32_t> own,
                                                              const StructuralOp& op, std::uint32_t a,
                                                              std::uint32_t b);
  // The undo (and redo) of shift_table_band: the cells shift as there, with
  // no table refused or moved, as the caller puts the tables' lists back
  // beside it. The other kinds' guards still refuse.
  [[nodiscard]] std::expected<Recalc, Error> shift_cells_past_tables(SheetId sheet, const StructuralOp& op,
                                                                     std::uint32_t a, std::uint32_t b);

  // ---- snapshot (snapshot/convert.cpp) ----------------------------------------------
  // The whole document as records that share nothing with the workbook.
  snapshot::WorkbookSnapshot to_snapshot() const;
  // One sheet under the given name; an unknown sheet reads as an empty one.
  snapshot::SheetSnapshot sheet_snapshot(SheetId sheet, std::string_view name) const;
  // A new workbook built from the records, checked step by step; this
  // workbook is never touched.
  [[nodiscard]] static std::expected<Workbook, Error> from_snapshot(
      const snapshot::WorkbookSnapshot& snap);

  // ---- rows and columns -------------------------------------------------------------
  // Coordinate, dimension, style, then sheet.
  [[nodiscard]] std::expected<void, Error> set_col_info(SheetId sheet, std::uint32_t col,
                                                        const ColInfo& info);
  // The same settings for the columns first..last (a file's column run):
  // checked once, stored in one pass; nothing changes on failure.
  [[nodiscard]] std::expected<void, Error> set_col_run(SheetId sheet, std::uint32_t first,
                                                       std::uint32_t last, const ColInfo& info);
  // Also tells the engine the row's hidden state; gives its recalculation.
  [[nodiscard]] std::expected<Recalc, Error> set_row_info(SheetId sheet, std::uint32_t row,
                                                          const RowInfo& info);
  ColInfo col_info(SheetId sheet, std::uint32_t col) const;
  RowInfo row_info(SheetId sheet, std::uint32_t row) const;
  // Stored entries, ascending.
  const std::map<std::uint32_t, ColInfo>& cols(SheetId sheet) const noexcept {
    return sheet_data(sheet).cols;
  }
  const LineMap<RowInfo>& rows(SheetId sheet) const noexcept {
    return sheet_data(sheet).rows;
  }

  // ---- merged cells -----------------------------------------------------------------
  // Merges the range, absorbing areas inside it and clearing the other
  // cells' contents in one engine batch (inside an open batch, in that one).
  [[nodiscard]] std::expected<Recalc, Error> merge_cells(const RangeRef& range);
  // Removes and gives the areas meeting the range, in list order.
  [[nodiscard]] std::expected<std::vector<MergeRect>, Error> unmerge_cells(const RangeRef& range);
  // One area as a file gives it: no clearing, no spill check, no overlap.
  // Each call scans the areas above the new one; a reader with many areas
  // collects them and calls set_merges once instead (n log n).
  [[nodiscard]] std::expected<void, Error> add_merge(SheetId sheet, const MergeRect& area);
  // Replaces the list (sorted here); on failure the old list stays.
  [[nodiscard]] std::expected<void, Error> set_merges(SheetId sheet, std::vector<MergeRect> areas);
  std::optional<MergeRect> merge_at(const CellCoord& cell) const;
  std::span<const MergeRect> merges(SheetId sheet) const noexcept {
    return sheet_data(sheet).merges;
  }

  // ---- view and format ----------------------------------------------------------------
  SheetView sheet_view(SheetId sheet) const { return sheet_data(sheet).view; }
  // Checks zoom and panes, normalises the panes, then stores.
  [[nodiscard]] std::expected<void, Error> set_sheet_view(SheetId sheet, const SheetView& view);
  [[nodiscard]] std::expected<void, Error> set_frozen_at(SheetId sheet, std::uint32_t rows,
                                                         std::uint32_t cols, std::uint32_t top_row,
                                                         std::uint32_t left_col);
  SheetFormat sheet_format(SheetId sheet) const { return sheet_data(sheet).format; }
  [[nodiscard]] std::expected<void, Error> set_sheet_format(SheetId sheet,
                                                            const SheetFormat& format);

  // ---- filter and sort state (sortfilter/state.cpp) ------------------------------
  // None when the sheet has none or does not exist.
  const std::optional<AutoFilter>& auto_filter(SheetId sheet) const noexcept;
  const std::optional<SortState>& sort_state(SheetId sheet) const noexcept;
  // Stores the filter (none removes it) without hiding or showing a row.
  // InvalidRange for a range off the grid or inverted or a filtered column
  // outside it, then UnknownSheet; the columns are ordered by column (the
  // first of one column kept) and the blank entries of value lists go last.
  [[nodiscard]] std::expected<void, Error> set_auto_filter(SheetId sheet,
                                                           std::optional<AutoFilter> filter);
  // Stores the state (none removes it). InvalidRange for a range off the
  // grid or inverted or a key outside its columns (rows, for a column sort),
  // then UnknownSheet.
  [[nodiscard]] std::expected<void, Error> set_sort_state(SheetId sheet,
                                                          std::optional<SortState> state);

  // ---- sorting (sortfilter/sort_range.cpp) ------------------------------------------
  // Reorders the visible lines of the range by the keys, moving contents
  // (formulas adjusted), own styles and the sheet objects on the lines, and
  // records the sort state. InvalidRange for a range off the grid or
  // inverted, no key, more than kMaxSortKeys keys or a key outside the
  // range; then UnknownSheet; then CannotSortMerged when a merged area meets
  // the range. A refusal changes nothing.
  [[nodiscard]] std::expected<Recalc, Error> sort_range(const RangeRef& range,
                                                        const sortfilter::SortSpec& spec);

  // ---- filters (sortfilter/filter_apply.cpp, region.cpp) ---------------------------
  // The rows a filter examines: after its header row, up to its r1 but no
  // further than the last used row or the last row a filter hid.
  sortfilter::RowSpan data_rows(SheetId sheet, const AutoFilter& filter) const;
  // The filter's columns compiled once (numbers ranked, the clock read as
  // `now`, values lowered, conditional formats of colour columns evaluated
  // over their data rows).
  MatcherList matchers(SheetId sheet, const AutoFilter& filter, double now) const;
  // Whether the row passes every matcher but the one of column `skip`.
  bool row_passes(SheetId sheet, const MatcherList& matchers, std::uint32_t row,
                  std::optional<std::uint32_t> skip) const;
  // Replaces (none: removes) the filter of one column of the sheet's filter.
  // NoAutoFilter, then InvalidRange for a column outside it.
  [[nodiscard]] std::expected<void, Error> set_filter_column(SheetId sheet, std::uint32_t col,
                                                             std::optional<sortfilter::Filter> filter);
  // After an edit of the cell: takes the row just below the filter into it
  // when the cell lies in the filter's columns and now has a value.
  [[nodiscard]] std::expected<bool, Error> grow_auto_filter(SheetId sheet, std::uint32_t row,
                                                            std::uint32_t col);
  // apply_filter with the sheet's filter; NoAutoFilter without one.
  [[nodiscard]] std::expected<FilterChange, Error> apply_auto_filter(SheetId sheet);
  // apply_filter with the filter of the sheet's table of that id:
  // UnknownTable when the sheet has none, NoAutoFilter without a filter.
  // set_table_filter_column replaces one column's filter of it (InvalidRange
  // for a column outside the filter) and stores the tables; nothing is applied.
  [[nodiscard]] std::expected<FilterChange, Error> apply_table_filter(SheetId sheet, std::uint32_t table);
  [[nodiscard]] std::expected<void, Error> set_table_filter_column(SheetId sheet, std::uint32_t table,
                                                                   std::uint32_t col,
                                                                   std::optional<sortfilter::Filter> filter);
  // Hides the data rows that fail and shows those that pass (rows hidden by
  // the user stay hidden), writing only rows whose flags change, in one batch.
  [[nodiscard]] std::expected<FilterChange, Error> apply_filter(SheetId sheet, const AutoFilter& filter);
  // Shows every row of first..last that a filter hid.
  [[nodiscard]] std::expected<FilterChange, Error> show_filtered_rows(SheetId sheet, std::uint32_t first,
                                                                      std::uint32_t last);
  // Writes the rows in one engine batch. Every entry is checked first (the
  // checks of set_row_info); a refusal writes nothing.
  [[nodiscard]] std::expected<FilterChange, Error> set_rows_batch(
      SheetId sheet, std::span<const std::pair<std::uint32_t, RowInfo>> changes);
  // After a file load: a row marked hidden by the filter that passes it is
  // taken to be hidden by the user; a hidden row inside a table whose filter
  // hides it is a filtered row (the file does not say why a row is hidden).
  // No row changes visibility.
  [[nodiscard]] std::expected<void, Error> settle_filtered_rows(SheetId sheet);
  // The block around the cell bounded by empty rows and columns (diagonal
  // neighbours join); the cell alone on an empty or unknown sheet.
  RangeRef current_region(SheetId sheet, std::uint32_t row, std::uint32_t col) const;

  // ---- filter menus (sortfilter/values.cpp) ----------------------------------------
  // The column's value list under the sheet's filter; NoAutoFilter without
  // one, InvalidRange for a column outside it.
  [[nodiscard]] std::expected<std::vector<FilterValue>, Error> filter_values(SheetId sheet,
                                                                             std::uint32_t col) const;
  // filter_values_of with the filter of the sheet's table of that id:
  // UnknownTable when the sheet has none, NoAutoFilter without a filter.
  [[nodiscard]] std::expected<std::vector<FilterValue>, Error> table_filter_values(
      SheetId sheet, std::uint32_t table, std::uint32_t col) const;
  // The distinct texts the column shows on the rows the other columns'
  // filters pass, with counts and dates: numbers, texts (ignoring case),
  // booleans, errors, the blank entry last. InvalidRange for a column
  // outside the filter.
  [[nodiscard]] std::expected<std::vector<FilterValue>, Error> filter_values_of(
      SheetId sheet, const AutoFilter& filter, std::uint32_t col) const;
  // The distinct fills, font colours and icons along row `line` (columns
  // true) or column `line` of the range, up to the used extent, in order of
  // first occurrence.
  LineColors line_colors(const RangeRef& range, std::uint32_t line, bool columns) const;

  // ---- what cells show (sortfilter/look.cpp) ------------------------------------------
  // The cell's value under its effective style's number format, without the
  // colour a section names; empty for an empty cell.
  std::string display_text(const CellCoord& cell) const;
  // The same for the cell's value `v`, already read (a walk over many cells).
  std::string display_text(const CellCoord& cell, const engine_formula::Value& v) const;
  // The day a number shows under a date or time format; none for other
  // values and formats, and for serials outside the calendar.
  std::optional<engine_formula::value::serial::Ymd> cell_date(const CellCoord& cell,
                                               const engine_formula::Value& value) const;
  // The fill, font colour and icon the cell shows with its conditional
  // format result (null: none).
  CellLook cell_look(const CellCoord& cell, const CfResult* cf) const;
  // The conditional-format results of the given cells' rectangles on one
  // sheet, evaluated once; empty on a sheet without rules.
  sortfilter::CfMap cf_map(SheetId sheet, std::span<const CellRect> cells) const;
  sortfilter::CfMap cf_map(const RangeRef& range) const;

  // ---- conditional formats and validations (condfmt/rule_lists.cpp) ------------------
  // Readers never fail: an unknown sheet has no rules. Every edit checks its
  // rule first (its error passes through), then the sheet (UnknownSheet),
  // and leaves both lists as they were on failure. After every edit the
  // formats' priorities are 1..n and their ids unique and non-zero; a cell
  // lies in at most one validation.
  std::span<const CfRule> cf_rules(SheetId sheet) const noexcept { return sheet_data(sheet).cf_rules; }
  std::span<const DataValidation> validations(SheetId sheet) const noexcept {
    return sheet_data(sheet).validations;
  }
  // (index, validation) for each validation with a cell in the range.
  std::vector<std::pair<std::size_t, DataValidation>> validations_in(const RangeRef& range) const;
  // Inserted at its priority (0 and 1: first); id 0 gets a fresh one; a used
  // id is InvalidRule ("duplicate rule id"). The rule's id.
  [[nodiscard]] std::expected<std::uint32_t, Error> add_cf_rule(SheetId sheet, CfRule rule);
  // Replaces the rule with the same id (UnknownRule, looked up first); the
  // replaced rule. Priority 0 keeps the place.
  [[nodiscard]] std::expected<CfRule, Error> update_cf_rule(SheetId sheet, CfRule rule);
  // The removed rule with its former priority.
  [[nodiscard]] std::expected<CfRule, Error> remove_cf_rule(SheetId sheet, std::uint32_t id);
  // The rule's former 1-based position.
  [[nodiscard]] std::expected<std::uint32_t, Error> move_cf_rule(SheetId sheet, std::uint32_t id,
                                                                 std::uint32_t priority);
  // Cuts the range out of every format; whether one met it.
  [[nodiscard]] std::expected<bool, Error> clear_cf(const RangeRef& range);
  // The whole list, stably sorted by priority, ids 0 numbered after the
  // largest given id; duplicate ids are refused.
  [[nodiscard]] std::expected<void, Error> set_cf_rules(SheetId sheet, std::vector<CfRule> rules);
  // Cut out of the other validations, then appended.
  [[nodiscard]] std::expected<void, Error> set_validation(SheetId sheet, DataValidation validation);
  // The whole list, each one set in turn (a later one wins shared cells).
  [[nodiscard]] std::expected<void, Error> set_validations(SheetId sheet,
                                                           std::vector<DataValidation> validations);
  // Cuts the range out of every validation; whether the list changed.
  [[nodiscard]] std::expected<bool, Error> remove_validation(const RangeRef& range);

  // ---- rules that follow cells (condfmt/rule_follow.cpp) --------------------------
  // A paste of the source repeated down and across at (row, col) of `sheet`
  // (0 repetitions count as 1): the destination area loses its rules, each
  // source rule's tiles merge into one rule placed above the destination's
  // own. Ranges leaving the grid are dropped. UnknownSheet (destination,
  // then source).
  [[nodiscard]] std::expected<void, Error> copy_rules(const RangeRef& source, SheetId sheet,
                                                      std::uint32_t row, std::uint32_t col,
                                                      std::uint32_t down, std::uint32_t across,
                                                      bool formats, bool validations);
  // A paste after a cut: both kinds move; InvalidRange when the block would
  // leave the grid, then UnknownSheet (destination, then source).
  [[nodiscard]] std::expected<void, Error> move_rules(const RangeRef& source, SheetId sheet,
                                                      std::uint32_t row, std::uint32_t col);
  // After a sort of rows (columns when `columns`) across first..last: the
  // rules' cells follow their lines. Never fails.
  void permute_rule_lines(SheetId sheet, bool columns, std::uint32_t first, std::uint32_t last,
                          std::span<const std::pair<std::uint32_t, std::uint32_t>> moves);
  // After a row, column or cell edit of `sheet`: ranges on it move, texts on
  // every sheet follow. Never fails.
  void shift_rules(SheetId sheet, const engine_formula::CellShift& shift);

  // ---- rules evaluated (condfmt/apply.cpp, condfmt/validate.cpp) ----------------------
  // The conditional formats of the range's cells: each cell with a visible
  // effect once, in (row, column) order. Empty for an unknown sheet or one
  // without rules; nothing is kept between calls.
  std::vector<std::pair<CellCoord, CfResult>> effective_cf(const RangeRef& range) const;
  // The check of text typed into a cell against the validation governing
  // it (the first in the list that covers it), with the alert of a refusal.
  // UnknownSheet when the engine does not hold the cell's sheet.
  [[nodiscard]] std::expected<ValidationResult, Error> validate_input(const CellCoord& cell,
                                                                      std::string_view input) const;
  // Whether the candidate (neither empty nor an array) is acceptable to the
  // rule at the cell; rule formulas see the candidate in the cell.
  bool passes(const DataValidation& rule, const CellCoord& cell, engine_formula::Value candidate) const;
  // The first `max` cells (by row, then column) whose values break their
  // validation; blank cells never do. Memory bounded by `max`.
  std::vector<CellCoord> invalid_cells(SheetId sheet, std::size_t max) const;
  // The entries of a list rule at the cell, in source order (a cell for
  // those read from cells); empty for another kind and for every problem.
  std::vector<ListEntry> list_entries(const DataValidation& rule, const CellCoord& cell) const;
  // The entries' values in order.
  static std::vector<engine_formula::Value> list_items(std::vector<ListEntry> entries);
  // The drop-down texts of the cell's list rule (cells as they show).
  std::vector<std::string> list_values(const CellCoord& cell) const;

  // ---- text files (model_sheet/textio/textio.h) ----------------------------------
  // Writes the planned fields of `records` from (row, col) of `sheet`: blank
  // fields clear, others are typed in, dates become serials with the
  // "m/d/yyyy" style (interned once, also when no date comes). Records
  // below the last row and fields past the last column are left out and
  // counted, longer fields cut at a cell's 32,767 characters. The first
  // failing write ends it (cells before it stay). Call within a batch.
  [[nodiscard]] std::expected<textio::ImportReport, Error> import_records(
      SheetId sheet, std::uint32_t row, std::uint32_t col, const textio::Records& records,
      const textio::TextImportOptions& options, std::vector<CellCoord>* cells = nullptr);
  // The sheet from A1 to its last used cell as CSV: display texts, CR LF
  // after every row. RangeTooLarge when the text would pass 1 GiB.
  [[nodiscard]] std::expected<std::string, Error> to_csv(SheetId sheet, const textio::CsvOptions& options) const;

  // ---- consolidation (consolidate/plan.cpp, model_sheet/consolidate/consolidate.h) ---
  // The writes that consolidate the sources at `destination`, in order:
  // column labels, the corner, row labels, then the result block row by row.
  // Reads only. InvalidRange: no sources, a source without a data row or
  // column, a result past the grid; RangeTooLarge: more than 4,194,304 data
  // cells read or result cells; InvalidRule: links with a source on the
  // destination's sheet, or a link formula over more than 255 cells.
  [[nodiscard]] std::expected<std::vector<consolidate::Entry>, Error> consolidate_plan(
      const consolidate::ConsolidateSpec& spec, const CellCoord& destination) const;

  // ---- tables (tables/registry.cpp, shift.cpp, refs.cpp) --------------------------
  // Replaces the sheet's tables after checking them, fits each table's filter
  // to it and hands the engine every definition. UnknownSheet; the first
  // table's check error; "{} overlaps another table"; "duplicate table {} /
  // id {}" against the list and the other sheets. A refusal changes nothing.
  [[nodiscard]] std::expected<Recalc, Error> set_tables(SheetId sheet, std::vector<tables::Table> list);
  // The sheet's tables; empty for a sheet without data.
  const tables::TableList& tables(SheetId sheet) const noexcept { return sheet_data(sheet).tables; }
  // The first table with that id, sheets in tab order; none when no table has it.
  std::optional<TableHit> table(std::uint32_t id) const;
  // The first table of that name, ASCII letters compared without case.
  std::optional<TableHit> table_by_name(std::string_view name) const;
  // The first table of the cell's sheet whose range holds the cell.
  const tables::Table* table_at(const CellCoord& cell) const;
  // One more than the largest id of the workbook (1 without tables); when
  // that would pass 4,294,967,295, the smallest unused id from 1 up.
  std::uint32_t next_table_id() const;
  // "invalid name {}", or "the name {} is taken" by another table (other
  // than the one with id `except`) or by a defined name of any scope, ASCII
  // letters compared without case.
  [[nodiscard]] std::expected<void, Error> check_table_name(std::string_view name,
                                                            std::optional<std::uint32_t> except) const;
  // The first of "Table1", "Table2", ... that check_table_name accepts.
  std::string fresh_table_name() const;
  // Every table, sheets in tab order, each sheet's in list order.
  std::vector<TableHit> all_tables() const;
  // Hands the engine the definitions of every table; its recalculation.
  Recalc sync_tables();
  // The sheet's tables fitted to a whole-row or whole-column edit (a table
  // left without a data row or column is dropped; a column insert cuts a
  // table at the sheet's last column), and the header cells of the columns
  // the edit added. Changes nothing.
  ShiftedTables shift_tables(SheetId sheet, const StructuralOp& op) const;
  // Copies of `from`'s tables for its duplicate `to`, under fresh names and
  // ids; the duplicate's formulas that named a source table name its copy.
  std::vector<tables::Table> copy_tables(SheetId from, SheetId to);

  // ---- structured references under table edits (tables/refs.cpp) -----------------
  // Passes every formula of the workbook through the rewrite: cells and
  // defined names (the engine's recalculation is the result), then the
  // formulas of rules, validations, calculated columns and custom totals,
  // which are reprinted only when the rewrite changed their tree.
  Recalc rewrite_table_refs(const engine_formula::transform::NodeRewrite& rewrite);
  Recalc rename_table_refs(std::string_view old_name, std::string_view new_name);
  // Empty and unchanged when the engine knows no table of that name.
  Recalc rename_table_column_refs(std::string_view table, std::string_view old_name,
                                  std::string_view new_name);
  // Empty and unchanged for an empty list or a table the engine does not know.
  Recalc delete_table_column_refs(std::string_view table, std::span<const std::string> deleted);
  // delete_table_column_refs for each entry in turn, in one pass over the
  // formulas (a column delete through many tables stays linear).
  Recalc delete_tables_column_refs(std::span<const TableColumnsRemoved> removed);
  // For each table of the sheet in order: its name and the names of the
  // columns that the column edit removes (deleted, or pushed past the last
  // column of the sheet by an insert), in column order.
  std::vector<TableColumnsRemoved> table_refs_before_delete(SheetId sheet, const StructuralOp& op) const;

  // ---- table styles (table_styles/table_styles.cpp) --------------------------------
  // Checks the styles (TableStyles::check) and takes them over whole.
  [[nodiscard]] std::expected<void, Error> set_table_styles(TableStyles styles);
  // After new styles are stored: each table whose style is renamed takes the
  // new name, and one whose style is neither built in nor a custom style
  // takes the default style (else "TableStyleMedium2"). Every changed list is
  // checked before any is stored. The sheets whose tables changed, in tab
  // order.
  [[nodiscard]] std::expected<std::vector<SheetId>, Error> retarget_table_styles(
      std::span<const StyleRename> renames);

  // ---- page breaks --------------------------------------------------------------------
  std::span<const std::uint32_t> page_breaks(SheetId sheet, BreakAxis axis) const noexcept;
  // Drops indices outside the axis (0 included), sorts, removes repeats.
  [[nodiscard]] std::expected<void, Error> set_page_breaks(SheetId sheet, BreakAxis axis,
                                                           std::vector<std::uint32_t> breaks);

  // ---- outline (outline/outline.cpp, outline/auto_outline.cpp) ------------------------
  // Readers never fail; an unknown sheet reads as an empty one.
  OutlineProps outline_props(SheetId sheet) const noexcept { return sheet_data(sheet).outline; }
  OutlineState outline_state(SheetId sheet, outline::Axis axis, std::uint32_t line) const;
  // Lines whose entry has a level above 0 or is collapsed, ascending.
  std::vector<std::uint32_t> outlined(SheetId sheet, outline::Axis axis) const;
  std::uint8_t max_outline_level(SheetId sheet, outline::Axis axis) const noexcept;
  // The adjacent lines deeper than `summary` on its detail side, ascending.
  std::vector<std::uint32_t> outline_detail(SheetId sheet, outline::Axis axis,
                                            std::uint32_t summary) const;
  [[nodiscard]] std::expected<void, Error> set_outline_props(SheetId sheet, bool summary_below,
                                                             bool summary_right);
  // The planners change nothing and do not check the sheet. Grouping fails
  // with InvalidRange when last < first, when last lies past the axis, or
  // when a line of the span is already at level 7.
  [[nodiscard]] std::expected<OutlinePlan, Error> group_plan(SheetId sheet, outline::Axis axis,
                                                             std::uint32_t first,
                                                             std::uint32_t last,
                                                             bool ungroup) const;
  // Shows the outline down to `level` (0 is taken as 1).
  OutlinePlan level_plan(SheetId sheet, outline::Axis axis, std::uint8_t level) const;
  // Collapses or expands the group whose summary line is `summary`; empty
  // when the line has no detail lines.
  OutlinePlan collapse_plan(SheetId sheet, outline::Axis axis, std::uint32_t summary,
                            bool collapse) const;
  OutlinePlan clear_outline_plan(SheetId sheet, outline::Axis axis) const;
  // Outline levels planned from the formulas of the range: (rows, columns).
  std::pair<OutlinePlan, OutlinePlan> auto_outline_plan(const RangeRef& range) const;

  // ---- spills -------------------------------------------------------------------------
  // SpillPart when the range covers part of a laid spill other than exactly
  // its anchor.
  [[nodiscard]] std::expected<void, Error> check_spill_edit(const RangeRef& range) const;

  // ---- protection ---------------------------------------------------------------------
  const std::optional<SheetProtection>& sheet_protection(SheetId sheet) const noexcept {
    return sheet_data(sheet).protection;
  }
  // The record only while its `sheet` flag is on.
  std::optional<SheetProtection> active_protection(SheetId sheet) const;
  [[nodiscard]] std::expected<void, Error> set_sheet_protection(
      SheetId sheet, std::optional<SheetProtection> protection);
  void set_workbook_protection(std::optional<WorkbookProtection> p) { protection = std::move(p); }
  // Whether the range may hold a locked cell: cell by cell up to 65,536
  // cells, above that from the stored style, row and column entries alone.
  bool range_has_locked(const RangeRef& range) const;
  // A style without an explicit `locked` false is locked; ids past the
  // table's end read style 0.
  bool is_locked_style(StyleId id) const noexcept;

  // ---- annotations (annotations/store.cpp, annotations/edits.cpp, annotations/ids.cpp)
  // Notes and threads are kept ordered by (row, column), one per cell;
  // hyperlinks in the order they were added. Readers take any SheetId (none
  // or empty past the list); writers test their records first, then refuse
  // a sheet that does not exist with UnknownSheet, and change nothing when
  // they refuse.
  std::span<const annotations::Note> notes(SheetId sheet) const noexcept { return sheet_data(sheet).notes.span(); }
  const annotations::Note* note_at(const CellCoord& cell) const noexcept;
  // The note that stood on the cell before, if any.
  [[nodiscard]] std::expected<std::optional<annotations::Note>, Error> set_note(SheetId sheet,
                                                                                annotations::Note note);
  // Sorted by cell; two on one cell: "two notes on one cell".
  // A shared list in order already is kept as it is: a restore of a list
  // the sheet held before costs no copy.
  [[nodiscard]] std::expected<void, Error> set_notes(SheetId sheet, SharedList<annotations::Note> list);
  std::span<const Thread> threads(SheetId sheet) const noexcept { return sheet_data(sheet).threads.span(); }
  const Thread* thread_at(const CellCoord& cell) const noexcept;
  [[nodiscard]] std::expected<std::optional<Thread>, Error> set_thread(SheetId sheet, Thread thread);
  [[nodiscard]] std::expected<void, Error> set_threads(SheetId sheet, SharedList<Thread> list);
  std::span<const annotations::Hyperlink> hyperlinks(SheetId sheet) const noexcept {
    return sheet_data(sheet).hyperlinks.span();
  }
  // The first hyperlink in list order covering the cell.
  const annotations::Hyperlink* hyperlink_at(const CellCoord& cell) const noexcept;
  // What a click on the cell follows: its first hyperlink's target, else
  // the target of a HYPERLINK formula ("#..." a place in the workbook).
  std::optional<annotations::LinkTarget> cell_link(const CellCoord& cell) const;
  // Removes every hyperlink overlapping the new one (whole), then appends it.
  [[nodiscard]] std::expected<void, Error> set_hyperlink(SheetId sheet, annotations::Hyperlink link);
  // Stored as given: order and overlaps are not examined.
  [[nodiscard]] std::expected<void, Error> set_hyperlinks(SheetId sheet, SharedList<annotations::Hyperlink> list);
  // The hyperlinks overlapping the range, taken off its sheet in list order.
  [[nodiscard]] std::expected<std::vector<annotations::Hyperlink>, Error> remove_hyperlinks(const RangeRef& range);
  void set_persons(std::vector<Person> list) { persons = std::move(list); }
  // Same name (byte for byte) present: its initials take the given ones
  // (true when they differed); absent: appended (true).
  bool upsert_person(Person person);

  // Every thread and reply id on the listed sheets.
  std::set<std::string> comment_ids() const;
  // The GUID of "comment:{base}:{n}" for the first n not in use; nothing is
  // reserved. The overload takes the caller's working set and adds the id
  // it returns, so that a run of calls needs one set.
  std::string fresh_comment_id(std::string_view base) const;
  std::string fresh_comment_id(std::string_view base, std::set<std::string>& used) const;
  // New ids ("copy:{old}:{sheet}:{n}") for every thread and reply of a
  // copied list, each new id joining the working set at once. The overload
  // takes the caller's set.
  void renew_thread_ids(std::vector<Thread>& list, SheetId copy) const;
  void renew_thread_ids(std::vector<Thread>& list, SheetId copy, std::set<std::string>& used) const;

  // Annotations following their cells: a paste of copied cells (notes and
  // hyperlinks, tiled), of cut cells (notes, threads and hyperlinks), a
  // structural edit, a top-to-bottom sort of the columns first..last.
  // InvalidRange for an area off the grid, zero repetitions, or more than
  // kMaxCopiedAnnotations copies.
  static constexpr std::uint64_t kMaxCopiedAnnotations = 4194304;
  [[nodiscard]] std::expected<void, Error> copy_annotations(const RangeRef& source, SheetId dest, std::uint32_t row,
                                                            std::uint32_t col, std::uint32_t row_reps,
                                                            std::uint32_t col_reps);
  [[nodiscard]] std::expected<void, Error> move_annotations(const RangeRef& source, SheetId dest, std::uint32_t row,
                                                            std::uint32_t col);
  void shift_annotations(SheetId sheet, const engine_formula::CellShift& shift);
  void permute_annotation_rows(SheetId sheet, std::uint32_t first_col, std::uint32_t last_col,
                               std::span<const std::pair<std::uint32_t, std::uint32_t>> moves);

  // ---- charts (chart/charts.cpp) ------------------------------------------------------
  // Readers take any SheetId (a sheet without data has no charts and no
  // chart-sheet flag). Writers check in a fixed order and change nothing
  // when they refuse: add_chart the anchor, the chart (chart::check_chart),
  // the sheet (UnknownSheet), the id ("duplicate chart id {}"); set_charts
  // the sheet, then each object's anchor, chart and id in list order.
  // A fresh id (id 0) is one more than the largest id, or when that would
  // pass 4,294,967,295 the smallest unused one; an empty name becomes
  // "Chart {id}". A chart added goes on top of the sheet's drawing objects
  // (chart::top_z_index). Adding a pivot chart runs sync_pivot_charts.
  [[nodiscard]] std::expected<std::uint32_t, Error> add_chart(SheetId sheet, ChartObject object);
  [[nodiscard]] std::expected<void, Error> set_charts(SheetId sheet, std::vector<ChartObject> list);
  // The replaced model; name, anchor, id and pivot stay. The chart is
  // checked first, then looked up (UnknownChart), then the sheet.
  [[nodiscard]] std::expected<core_model::chart::Chart, Error> update_chart(SheetId sheet, std::uint32_t id,
                                                                          core_model::chart::Chart model);
  [[nodiscard]] std::expected<ChartAnchor, Error> set_chart_anchor(SheetId sheet, std::uint32_t id,
                                                                   ChartAnchor anchor);
  [[nodiscard]] std::expected<ChartObject, Error> remove_chart(SheetId sheet, std::uint32_t id);
  // The first chart of the sheet with the id; null when none has it.
  const ChartObject* chart(SheetId sheet, std::uint32_t id) const noexcept;
  const std::vector<ChartObject>& charts(SheetId sheet) const noexcept { return sheet_data(sheet).charts; }
  bool is_chart_sheet(SheetId sheet) const noexcept { return sheet_data(sheet).chart_sheet; }
  [[nodiscard]] std::expected<void, Error> set_chart_sheet(SheetId sheet, bool flag);
  // Gives every pivot chart (a chart with a pivot id) the categories and
  // series of its pivot table's stored output (pivot/pchart.cpp): series i
  // keeps the formats of the old series i, at most 255 series; a chart whose
  // pivot table or output is gone, or whose table is read-only, stays as it
  // is. Writes no cell.
  void sync_pivot_charts();

  // ---- chart data (chart/resolve.cpp) --------------------------------------------------
  // The values of one reference formula: a single cell, area, whole-column or
  // whole-row reference, on its named sheet or on `host`, cut at that sheet's
  // used range (never below its first row and column), skipping hidden rows
  // and columns when asked. None for a text that does not parse or is not one
  // reference, an unknown sheet, and a rectangle of more than
  // chart::kMaxResolvedCells cells.
  std::optional<chart::ResolvedRef> resolve_ref(std::string_view formula, SheetId host,
                                                bool skip_hidden) const;
  // The chart resolved for drawing with `host` as the sheet of unqualified
  // references; never fails (references that do not resolve use their
  // caches).
  core_model::chart::ResolvedChart resolve_chart(const core_model::chart::Chart& model, SheetId host) const;
  // resolve_chart of the sheet's chart with the id; UnknownChart without one.
  [[nodiscard]] std::expected<core_model::chart::ResolvedChart, Error> chart_data(SheetId sheet,
                                                                                std::uint32_t id) const;
  // Per series its custom error amounts and data-label texts; empty when no
  // series has either.
  std::vector<chart::SeriesExtras> chart_extras(const core_model::chart::Chart& model, SheetId host) const;

  // ---- chart references under edits (chart/refs.cpp) -----------------------------------
  // After a row, column or cell edit of `sheet`: every chart's references
  // follow it, series whose values the edit cut off are removed, and the
  // anchors of `sheet`'s charts move (not for a band, not on a chart sheet).
  void shift_charts(SheetId sheet, const engine_formula::CellShift& shift);
  // The sheet renamed inside the references of every sheet's charts, or of
  // `only`'s (a duplicate pointing its copies at itself).
  void rename_chart_refs(std::optional<SheetId> only, std::string_view old_name, std::string_view new_name);
  // Before `deleted` (whose lower-case name is given) goes: references to it
  // on other sheets' charts become "#REF!" with the values they show frozen
  // into their caches.
  void break_chart_refs(SheetId deleted, std::string_view lower_name);
  // The sheets, in tab order, holding a chart with a single-reference formula
  // that covers one of the cells.
  std::vector<SheetId> sheets_with_charts_on(std::span<const CellCoord> cells) const;

  // ---- pictures (picture/pictures.cpp) -------------------------------------------------
  // Writers check every picture (picture::check) before the sheet
  // (UnknownSheet) and change nothing when they refuse. A fresh id (id 0,
  // or in add_picture an id already taken) is one more than the largest id,
  // or when that would pass 4,294,967,295 the smallest unused one; an empty
  // name becomes "Picture {id}". add_picture appends, on top of every
  // drawing object of the sheet (chart::top_z_index); set_pictures refuses a repeated non-zero id ("duplicate picture
  // id {}") and numbers id-less pictures after the largest given id.
  [[nodiscard]] std::expected<std::uint32_t, Error> add_picture(SheetId sheet, Picture picture);
  [[nodiscard]] std::expected<void, Error> set_pictures(SheetId sheet, std::vector<Picture> list);
  // True when the picture moved; false for an unknown id or one already
  // where the move would put it. UnknownSheet first. The move crosses the
  // sheet's charts and slicers as well (reorder_object).
  [[nodiscard]] std::expected<bool, Error> reorder_picture(SheetId sheet, std::uint32_t id, picture::ZOrder move);
  // The same for any drawing object of the sheet, named by its kind and id,
  // in the stacking order all kinds share (chart::restack).
  [[nodiscard]] std::expected<bool, Error> reorder_object(SheetId sheet, chart::DrawingKind kind, std::uint32_t id,
                                                          picture::ZOrder move);
  const std::vector<Picture>& pictures(SheetId sheet) const noexcept { return sheet_data(sheet).pictures; }

  // Pixel geometry at 96 dots per inch, from the sheet's top-left corner; any
  // sheet id and any line index. A column is round(width × 7 + 5) pixels
  // wide (0 hidden or of width ≤ 0), a row round(points × 4 / 3) high (0
  // hidden); a line is never counted wider than 10^12 pixels, so that sums
  // stay finite whatever widths a file gave.
  double col_px(SheetId sheet, std::uint32_t col) const;
  double row_px(SheetId sheet, std::uint32_t row) const;
  double col_start_px(SheetId sheet, std::uint32_t col) const;
  double row_start_px(SheetId sheet, std::uint32_t row) const;
  picture::PxRect anchor_px(SheetId sheet, const ChartAnchor& anchor) const;
  // The sheet's row and column layout as it is now, for many anchor_px and
  // px_anchor calls at the cost of one walk over the sized lines.
  picture::SheetPixels sheet_pixels(SheetId sheet) const;
  // The two-cell anchor whose corners hold the rectangle's corners: each in
  // the visible line whose span contains it (coordinates below 0 count as 0,
  // past the last line the last line), its offset the rest in EMU.
  ChartAnchor px_anchor(SheetId sheet, const picture::PxRect& rect) const;
  // Per picture in list order: its rectangle when its anchor is two-cell and
  // it is placed Move or Fixed, else none.
  std::vector<std::optional<picture::PxRect>> picture_rects_before(SheetId sheet) const;
  // The same with the sheet's layout at hand (`layout` is sheet_pixels(sheet)).
  std::vector<std::optional<picture::PxRect>> picture_rects_before(SheetId sheet,
                                                                   const picture::SheetPixels& layout) const;

  // ---- pivot tables (workbook/pivots.cpp, pivots_render.cpp, pivots_data.cpp) -----------
  // Searches over all pivot tables walk the sheets in tab order and each
  // sheet's list in order; the first match wins. Look-ups change nothing; a
  // sheet without data has no pivot tables.
  std::span<const PivotTable> pivots(SheetId sheet) const noexcept { return sheet_data(sheet).pivots; }
  // The sheet and the pivot table with the id (the pointer is valid while the
  // sheet's list is unchanged), or none.
  std::optional<std::pair<SheetId, const PivotTable*>> pivot(std::uint32_t id) const;
  // The sheet and the position in its list; "unknown pivot table {id}".
  [[nodiscard]] std::expected<std::pair<SheetId, std::size_t>, Error> locate_pivot(std::uint32_t id) const;
  // The first cache with the id, or null.
  const PivotCache* pivot_cache(std::uint32_t id) const noexcept;
  // The output stored for the pivot table, or null.
  const PivotOutput* pivot_output(std::uint32_t id) const;
  // The pivot table and its output cell at the position: the first pivot
  // table of the sheet whose location holds the cell and whose output has a
  // cell there.
  std::optional<std::pair<std::uint32_t, pivot::PivotCell>> pivot_cell(const CellCoord& cell) const;
  // One more than the largest pivot table id (1 for none); when that would
  // pass 4,294,967,295, the smallest id not in use. Ids that a chart's pivot
  // member still names count as in use, so a new table never takes over the
  // chart of a deleted one.
  std::uint32_t next_pivot_id() const;
  // The same for the cache list.
  std::uint32_t next_pivot_cache_id() const;
  // "PivotTable{n}" for the first n whose name no pivot table has (ignoring
  // case).
  std::string next_pivot_name() const;
  // The pivot tables whose cache is stale, in search order.
  std::vector<std::uint32_t> stale_pivots() const;

  // The journal of cells that pivot operations overwrite: started (dropping
  // an open one), taken (an empty one when none was open; journaling stops),
  // and fed with a cell's state before its first change while open.
  void start_pivot_journal() { pivot_journal.emplace(); }
  PivotJournal take_pivot_journal();
  void journal(const CellCoord& cell);

  // Computes the listed pivot tables, refuses before writing anything when
  // an output would overwrite content or another pivot table's cells
  // (outputs accepted earlier in the same call included), then writes them
  // in one engine batch and brings the GETPIVOTDATA data of the touched
  // sheets and the pivot charts up to date. A failed write keeps what was
  // written before it (the journal has the cells).
  [[nodiscard]] std::expected<Recalc, Error> render_pivots(
      std::span<const std::pair<SheetId, std::uint32_t>> list);
  // The pivot table of the sheet computed against its cache; changes nothing.
  [[nodiscard]] std::expected<pivot::Render, Error> compute_pivot(SheetId sheet, std::uint32_t id) const;
  // Writes one computed table over its previous output (on `previous_sheet`,
  // cells of it that the new one does not cover cleared and unstyled), each
  // cell journaled, then stores the output and the location. The caller
  // holds the batch open. `previous` is read before the new output is
  // stored, so it may be the stored entry itself.
  [[nodiscard]] std::expected<void, Error> write_render(pivot::Render render, const PivotOutput* previous,
                                                        SheetId previous_sheet);
  // Recomputes the sheet's stored outputs and locations without writing a
  // cell; a pivot table that fails to compute keeps no output.
  void rebuild_pivot_outputs(SheetId sheet);
  // PivotCellEdit when the range meets a cell of a stored output, or the
  // location of a pivot table without one. Answers from rectangles and the
  // sorted cells, never by walking the range.
  [[nodiscard]] std::expected<void, Error> check_pivot_edit(const RangeRef& range) const;
  // The output cells in the range, pivot table by pivot table, in output order.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pivot_cells_in(const RangeRef& range) const;

  // Hands the GETPIVOTDATA data of the sheet's laid-out pivot tables to the
  // engine (an empty list removes it); nothing is recalculated.
  void sync_pivot_engine(SheetId sheet);
  // The records summarised into a value cell of the pivot table's output.
  [[nodiscard]] std::expected<pivot::PivotDetails, Error> pivot_details(std::uint32_t id, std::uint32_t row,
                                                                        std::uint32_t col) const;

  // ---- pivot sources (workbook/pivot_source.cpp) ------------------------------------
  // The range a source stands for now: a range on its sheet (by name, case
  // ignored); a table's header to its last data row, else the first range of
  // the workbook-wide defined name. None when nothing of that name exists.
  std::optional<RangeRef> pivot_source_range(const pivot::PivotSource& source) const;
  // The fields (header display texts made unique, the format of each
  // column's first non-empty data cell) and the records (blank rows kept)
  // of the source, clipped to the used area and limited to 4,000,000
  // cells before any cell is read. "the source range does not exist", "the
  // source range is too large", "the source needs a name in every header
  // cell". Changes nothing.
  [[nodiscard]] std::expected<std::pair<std::vector<pivot::CacheField>, std::vector<pivot::Record>>, Error>
  read_pivot_source(const pivot::PivotSource& source) const;
  // Marks stale every cache, neither stale nor read-only, whose source range
  // holds one of the cells; true when at least one was newly marked.
  bool mark_pivot_sources_stale(std::span<const CellCoord> cells);
  // Re-reads the cache's source, rebuilds the cache in place (fields
  // matched by name, ASCII case ignored), renumbers every pivot table on it
  // and renders them in search order. "no cache {id}", "this pivot cache is
  // read-only", the read's errors; a failed render puts the cache and the
  // pivot lists back (the journal has the cells it wrote).
  [[nodiscard]] std::expected<Recalc, Error> refresh_cache(std::uint32_t cache_id);
  // Refreshes the pivot table's cache, and so every pivot table sharing it.
  [[nodiscard]] std::expected<Recalc, Error> refresh_pivot(std::uint32_t id);
  // Points the pivot table at a new cache rebuilt from its old one over the
  // new source, drops the old cache when nothing uses it any more, renders
  // the pivot table. "no cache", "this pivot cache is read-only", the read's
  // errors; a failed render puts caches and definition back.
  [[nodiscard]] std::expected<Recalc, Error> change_pivot_source(std::uint32_t id, const pivot::PivotSource& source);
  // Moves the range sources on the sheet with the shift (a source the shift
  // deletes or pushes off the sheet keeps its corners) and marks stale the
  // caches whose range gained or lost cells. Table and name sources resolve
  // afresh on every use and stay.
  void shift_pivot_sources(SheetId sheet, const engine_formula::CellShift& shift);

  // ---- pivot creation, editing and removal (workbook/pivot_ops.cpp) -----------------
  // Every refusal changes no definition and no cache; cells a failed render
  // already wrote stay in the journal for the document to restore.
  // A new pivot table on the source at the cell with the layout: on the first
  // cache with an equal source (same kind, names byte for byte, same corners)
  // that is neither stale nor read-only, else on a cache read from the source
  // with the next cache id. "invalid range", "unknown sheet {id}", the read's
  // and the validation's errors, the render's errors (the table and a new
  // cache taken back). The new id and the recalculation.
  [[nodiscard]] std::expected<std::pair<std::uint32_t, Recalc>, Error> create_pivot(
      const pivot::PivotSource& source, SheetId sheet, std::uint32_t row, std::uint32_t col,
      pivot::PivotFields fields);
  // Replaces the definition (name, fields, field filters, options) keeping
  // id, cache and location. Field filters on fields that are laid out (row,
  // column or report filter) are dropped: those fields filter through their
  // own entries. "this pivot table is read-only", "no cache", validation
  // errors, "the name \"…\" is taken" (another table's name ignoring case);
  // a failed render puts the old definition back.
  [[nodiscard]] std::expected<Recalc, Error> update_pivot(std::uint32_t id, PivotTable definition);
  // Removes the pivot table and its output, clears its cells (the output's
  // cells, or without an output the stored cells of its location) with their
  // own styles, journaled, and drops the caches no pivot table names. A
  // failure while clearing is returned after everything else was done.
  [[nodiscard]] std::expected<Recalc, Error> delete_pivot(std::uint32_t id);
  // A copy sharing the cache at the cell, with a fresh id and name; with a
  // report-filter choice (cache field, item) that filter shows just the item
  // ("the field is not a filter" when the field is no report filter).
  // "invalid range", "unknown sheet {id}", "this pivot table is read-only",
  // the render's errors (the copy taken back). The new id and the
  // recalculation.
  [[nodiscard]] std::expected<std::pair<std::uint32_t, Recalc>, Error> copy_pivot(
      std::uint32_t id, SheetId sheet, std::uint32_t row, std::uint32_t col,
      std::optional<std::pair<std::uint32_t, std::uint32_t>> filter_choice);
  // Moves the pivot table to the cell (same or another sheet; it goes to the
  // end of the target sheet's list). Refused before any change when the new
  // output would cover another pivot table's location or a cell holding
  // content ("a pivot table cannot overwrite the cells R…C…:R…C…"); its own
  // old cells never block.
  [[nodiscard]] std::expected<Recalc, Error> move_pivot(std::uint32_t id, SheetId sheet, std::uint32_t row,
                                                         std::uint32_t col);

  // ---- pivot cache replacement (workbook/pivot_replace.cpp) ------------------------
  // The change a caller makes to the pivot table it was invoked on, after
  // that table was renumbered to the new cache; called at most once.
  using PivotAdjust = std::function<void(PivotTable&)>;
  // Puts `cache` in place of the cache with its id, renumbers every pivot
  // table on it (field_map: per old field its new index or none; the items
  // of fields listed in `rebuilt`, new indexes, and of gone fields map to
  // none, all others keep their numbers), runs `adjust` on pivot table
  // `pivot`, validates and renders them all. A refusal puts the old cache
  // and the affected sheets' pivot lists back. "no cache" when the id is
  // not held.
  [[nodiscard]] std::expected<Recalc, Error> replace_pivot_cache(std::uint32_t pivot, PivotCache cache,
                                                                 pivot::PositionMap field_map,
                                                                 std::vector<std::uint32_t> rebuilt,
                                                                 const PivotAdjust& adjust = {});
  // The same with the caller's item maps (per old field, per old item).
  [[nodiscard]] std::expected<Recalc, Error> replace_pivot_cache_with(std::uint32_t pivot, PivotCache cache,
                                                                      pivot::PositionMap field_map,
                                                                      std::vector<pivot::PositionMap> item_maps,
                                                                      const PivotAdjust& adjust = {});
  // ---- recommended pivot tables (pivot/recommend_book.cpp) --------------------------
  // The layouts proposed for the source (at most ten, best first), each with
  // a preview of at most `preview_rows` rows, computed over a throw-away
  // normalised cache of the source's records. The source's errors as
  // read_pivot_source gives them, its size limit checked before any cell is
  // read; changes nothing.
  [[nodiscard]] std::expected<std::vector<pivot::recommend::Proposal>, Error> recommend_pivot_layouts(
      const pivot::PivotSource& source, std::size_t preview_rows = pivot::recommend::kPreviewRows) const;

  // Installs: the caches (normalised; outputs are rebuilt when pivot tables
  // are installed), one sheet's pivot tables (refusing an id used elsewhere
  // or twice, then an unknown sheet, changing nothing), and the pivot state
  // captured before a command (never fails; sheets not named lose their
  // pivot tables, removed sheets are skipped). None writes a cell.
  void set_pivot_caches(std::vector<PivotCache> caches);
  [[nodiscard]] std::expected<void, Error> set_pivots(SheetId sheet, std::vector<PivotTable> list);
  void restore_pivot_state(std::vector<PivotCache> caches, std::span<const pivot::SheetPivots> sheets);

  // ---- pivot grouping and calculated fields (workbook/pivot_group.cpp, pivot_calc.cpp) ----
  // Each works on a copy of the pivot table's cache and installs it for
  // every pivot table on that cache (renumbered, validated, rendered); any
  // refusal, and a validation or render failure, leaves caches and pivot
  // tables as they were. Failures other than "unknown pivot table {id}" are
  // "invalid pivot table: …".
  //
  // Groups cache field `field` of the pivot table's cache: numbers into
  // ranges, dates into calendar levels (coarser levels become new fields
  // placed before the field on the table's axis), or items into a named
  // group (handed to group_items).
  [[nodiscard]] std::expected<Recalc, Error> group_pivot_field(std::uint32_t id, std::uint32_t field,
                                                               const pivot::GroupSpec& spec);
  // Puts the chosen shared items of `field` into a new group "Group{n}" of
  // the field's item-group field (made, and placed before the field on the
  // table's axis, when there is none yet). `cache` is a copy of the pivot
  // table's cache.
  [[nodiscard]] std::expected<Recalc, Error> group_items(SheetId sheet, std::uint32_t id, PivotCache cache,
                                                         std::uint32_t field, std::span<const std::uint32_t> items);
  // Removes the field's grouping (with every level field of a date
  // grouping), or, given group items of an item grouping, dissolves only
  // those groups into their members.
  [[nodiscard]] std::expected<Recalc, Error> ungroup_pivot_field(
      std::uint32_t id, std::uint32_t field, const std::optional<std::vector<std::uint32_t>>& groups);
  // Adds (no field, a formula), changes (field and formula) or removes
  // (field, no formula) a calculated field of the pivot table's cache; a new
  // one is summed as a value of this pivot table.
  [[nodiscard]] std::expected<Recalc, Error> set_calculated_field(std::uint32_t id,
                                                                  std::optional<std::uint32_t> field,
                                                                  std::string_view name,
                                                                  const std::optional<std::string>& formula);
  // The same for a calculated item of cache field `field`, by its position
  // among the field's shared items.
  [[nodiscard]] std::expected<Recalc, Error> set_calculated_item(std::uint32_t id, std::uint32_t field,
                                                                 std::optional<std::uint32_t> item,
                                                                 std::string_view name,
                                                                 const std::optional<std::string>& formula);
  // ---- slicers (slicer/slicers.cpp, slicer/items.cpp) ---------------------------------
  // Cache names and slicer names compare ASCII case-insensitively; look-ups
  // take the first match (caches in list order, slicers sheets in tab order).
  // A new slicer and a new cache for the source on the sheet, named from the
  // source (unused names), numbered next_slicer_id, at the anchor, on top of
  // the sheet's drawing objects (chart::top_z_index). Invalid-
  // slicer "the source does not exist", then set_slicer_state's errors; a
  // refusal changes nothing.
  [[nodiscard]] std::expected<std::uint32_t, Error> insert_slicer(SheetId sheet, slicer::SlicerSource source,
                                                                  ChartAnchor anchor);
  // One more than the largest slicer id, counted in 64 bits; past
  // 4,294,967,295 the smallest id from 1 that no slicer holds.
  std::uint32_t next_slicer_id() const;
  // The base, else "{base} {n}" for the first n from 1 that no slicer uses.
  std::string fresh_slicer_name(std::string_view base) const;
  // "Slicer_{stem}", else "Slicer_{stem}{n}" for the first n from 1 that is a
  // valid defined name used by no cache and no defined name. Ends after at
  // most (caches + names + 1) numbered tries.
  std::string fresh_slicer_cache_name(std::string_view base) const;
  // The table column's or the pivot field's name; empty when not found.
  std::string slicer_source_name(const slicer::SlicerSource& source) const;
  // The table and column exist; or the pivot cache, the field and every
  // listed pivot table (on that cache and not read-only) exist.
  bool slicer_source_exists(const slicer::SlicerSource& source) const;
  // Copies of the caches and of every sheet's non-empty slicer list.
  slicer::SlicerState slicer_state() const;
  // Checks every cache (valid unique names, sources that exist), then every
  // sheet and slicer (known sheet, unique non-zero ids, unique non-blank
  // names, a known cache, columns 1..20000 and a positive row height), and
  // only then replaces every cache and every sheet's slicers. A refusal
  // changes nothing.
  [[nodiscard]] std::expected<void, Error> set_slicer_state(slicer::SlicerState state);
  // Drops connections to pivot tables that left the source's cache, caches
  // whose source is gone or that no slicer on a live sheet uses, and the
  // slicers on dropped caches; whether the state changed.
  bool prune_slicers();
  std::vector<std::pair<SheetId, slicer::Slicer>> all_slicers() const;
  const std::vector<slicer::Slicer>& slicers(SheetId sheet) const noexcept { return sheet_data(sheet).slicers; }
  std::optional<std::pair<SheetId, slicer::Slicer>> slicer(std::uint32_t id) const;
  const slicer::SlicerCache* slicer_cache(std::string_view name) const noexcept;
  // The anchors of the sheet's slicers follow a whole-line edit.
  void shift_slicers(SheetId sheet, const engine_formula::CellShift& shift);

  // One item per distinct shown value of the table column's data rows (keys
  // by selection_key), selected when a row of it passes the column's own
  // filter, with data when one passes the other columns' filters; sorted as
  // filter values are, the blank item last. Empty for an unknown table.
  std::vector<slicer::SlicerItem> table_slicer_items(SheetId sheet, std::uint32_t table, std::uint32_t col) const;
  // The cache's buttons in display order; empty when the cache or its
  // source is not found.
  std::vector<slicer::SlicerItem> slicer_items(std::string_view cache) const;
  // Applies a selection (none: every item) to what the cache filters: a
  // values filter on the table column (an AutoFilter is given to a table
  // without one), or hidden items on every connected pivot table.
  [[nodiscard]] std::expected<FilterChange, Error> set_slicer_selection(
      std::string_view cache, const std::optional<std::vector<std::string>>& selected);
  // The shared-item positions of a pivot source in its slicer's order.
  std::vector<std::uint32_t> pivot_item_order(const slicer::SlicerSource::Pivot& source) const;
  // The hidden items of one field on one pivot table: on its axis, as its
  // page selection, or as a field filter; the pivot table is rendered again.
  [[nodiscard]] std::expected<Recalc, Error> filter_pivot_field(std::uint32_t pivot, std::uint32_t field,
                                                                const std::set<std::uint32_t>& hidden);
  // Connects a pivot cache's slicer to exactly these pivot tables (sorted,
  // repeats dropped): those leaving lose its filtering, those joining take it.
  [[nodiscard]] std::expected<Recalc, Error> set_slicer_connections(std::string_view cache,
                                                                    std::vector<std::uint32_t> pivots);

  // ---- sparklines (sparkline/sparklines.cpp) -------------------------------------------
  // The sheet's groups as stored; empty for a sheet without data.
  const std::vector<SparklineGroup>& sparkline_groups(SheetId sheet) const noexcept {
    return sheet_data(sheet).sparklines;
  }
  // Replaces the sheet's groups and gives back the previous list. The sheet
  // is tested first (UnknownSheet), then every group (sparkline::check_group)
  // in order; a refusal changes nothing. Of several sparklines on one cell
  // the last in list order stays; groups left without sparklines go.
  [[nodiscard]] std::expected<std::vector<SparklineGroup>, Error> set_sparkline_groups(
      SheetId sheet, std::vector<SparklineGroup> list);
  // One entry per sparkline of the group, in order, from the current values
  // (a reference that does not resolve gives no values, a date range that
  // does not resolve no dates).
  std::vector<sparkline::SparklineData> sparkline_data(SheetId sheet, const SparklineGroup& group) const;
  // The values of one sparkline reference: a cell, area, whole-column or
  // whole-row reference on its named sheet or on `host`, cut at the used
  // range (never below its first line), read row by row, hidden lines left
  // out unless asked; a number itself, a logical 1 or 0, anything else
  // absent. None for a text that is not one reference, an unknown sheet and
  // more than sparkline::kMaxCells cells.
  std::optional<std::vector<std::optional<double>>> sparkline_values(std::string_view text, SheetId host,
                                                                    bool include_hidden) const;
  // After a row, column or cell edit of `sheet`: its sparklines move with
  // their cells (going when their cell goes or is pushed off the grid), every
  // sheet's sparkline references follow the edit, and emptied groups go.
  void shift_sparklines(SheetId sheet, const engine_formula::CellShift& shift);
  // The sheet renamed inside every sheet's sparkline references, or `only`'s.
  void rename_sparkline_refs(std::optional<SheetId> only, std::string_view old_name, std::string_view new_name);
  // Before `deleted` (whose lower-case name is given) goes: every other
  // sheet's sparkline references to it become "#REF!".
  void break_sparkline_refs(SheetId deleted, std::string_view lower_name);
  // The sheets, in tab order and each once, with a sparkline reference (a
  // single reference) that covers one of the cells.
  std::vector<SheetId> sheets_with_sparklines_on(std::span<const CellCoord> cells) const;

 private:
  // set_tables' checks of a sheet's new list, and its store without them
  // (filters fitted, the list taken over); the engine is not told.
  [[nodiscard]] std::expected<void, Error> validate_tables(SheetId sheet,
                                                           const std::vector<tables::Table>& list) const;
  void store_tables(SheetId sheet, std::vector<tables::Table> list);
  // set_rows_batch's writes of a checked list whose rows strictly ascend:
  // the sheet's rows in one pass, the engine by runs of rows.
  [[nodiscard]] std::optional<Error> write_row_runs(SheetId sheet,
                                                    std::span<const std::pair<std::uint32_t, RowInfo>> changes);
  // shift_cells and shift_table_band after their guards: the engine's shift
  // and the banded fan-out.
  [[nodiscard]] std::expected<Recalc, Error> shift_guarded(SheetId sheet, const StructuralOp& op,
                                                           std::uint32_t a, std::uint32_t b);

  // The first check of every single-cell writer.
  static std::expected<void, Error> check_coord(std::uint32_t row, std::uint32_t col);
};

}  // namespace model_sheet
