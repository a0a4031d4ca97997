// The workbook snapshot: the whole document as plain records (sheets in tab
// order with their cells as input text, styles, names and the workbook-wide
// records), their JSON form, and the text a cell content is written as.
// Workbook::to_snapshot / from_snapshot (workbook.h) convert.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/json/error.h"
#include "codec/json/record.h"
#include "core_model/color.h"
#include "engine_formula/engine/cell_content.h"
#include "model_sheet/chart/chart_object.h"
#include "model_sheet/names/names.h"
#include "model_sheet/outline/outline.h"
#include "model_sheet/picture/media_table.h"
#include "model_sheet/protection/protection.h"
#include "model_sheet/style/cell_style.h"
#include "model_sheet/style/style_table.h"
#include "model_sheet/workbook/lines.h"
#include "model_sheet/workbook/merge.h"
#include "model_sheet/workbook/object_kinds.h"
#include "model_sheet/workbook/sheet_data.h"
#include "model_sheet/workbook/view.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet::snapshot {

// One cell: its content as the input text that recreates it (empty: only a
// style), its own style as a position in the snapshot's "styles", and for a
// formula stored in the form before dynamic arrays (read from a file) the
// flag that keeps it from spilling, with the rows and columns it fills when
// it is such an array formula.
struct CellSnapshot {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string input;
  StyleId style = 0;
  bool legacy = false;
  std::uint32_t array_rows = 0;
  std::uint32_t array_cols = 0;

  friend bool operator==(const CellSnapshot&, const CellSnapshot&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    return members("CellSnapshot", required("row", &CellSnapshot::row),
                   required("col", &CellSnapshot::col),
                   defaulted("input", &CellSnapshot::input).skip_if_empty(),
                   defaulted("style", &CellSnapshot::style).skip_if_default(),
                   defaulted("legacy", &CellSnapshot::legacy).skip_if_default(),
                   defaulted("arrayRows", &CellSnapshot::array_rows).skip_if_default(),
                   defaulted("arrayCols", &CellSnapshot::array_cols).skip_if_default());
  }();
};

// A column's settings, written flat after "col"; its style is a position in
// "styles".
struct ColSnapshot {
  std::uint32_t col = 0;
  ColInfo info;

  friend bool operator==(const ColSnapshot&, const ColSnapshot&) = default;
  static constexpr auto json = codec::json::members(
      "ColSnapshot", codec::json::required("col", &ColSnapshot::col),
      codec::json::flatten(&ColSnapshot::info));
};

struct RowSnapshot {
  std::uint32_t row = 0;
  RowInfo info;

  friend bool operator==(const RowSnapshot&, const RowSnapshot&) = default;
  static constexpr auto json = codec::json::members(
      "RowSnapshot", codec::json::required("row", &RowSnapshot::row),
      codec::json::flatten(&RowSnapshot::info));
};

// A defined name; `local_sheet` is a position in "sheets".
struct NameSnapshot {
  std::string name;
  std::optional<std::uint32_t> local_sheet;
  std::string refers_to;  // without a leading "="
  std::optional<std::string> comment;
  bool hidden = false;
  std::optional<BuiltinName> builtin;

  friend bool operator==(const NameSnapshot&, const NameSnapshot&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    return members("NameSnapshot", required("name", &NameSnapshot::name),
                   optional("localSheet", &NameSnapshot::local_sheet).skip_if_empty(),
                   required("refersTo", &NameSnapshot::refers_to),
                   optional_trailing("comment", &NameSnapshot::comment).skip_if_empty(),
                   defaulted("hidden", &NameSnapshot::hidden).skip_if_default(),
                   optional_trailing("builtin", &NameSnapshot::builtin).skip_if_empty());
  }();
};

struct SheetSnapshot {
  std::string name;
  // Row by row, left to right, each cell once.
  std::vector<CellSnapshot> cells;
  std::vector<ColSnapshot> cols;  // ascending
  std::vector<RowSnapshot> rows;  // ascending
  SheetFormat format;
  std::optional<core_model::Color> tab_color;
  SheetView view;
  bool hidden = false;
  bool very_hidden = false;
  std::vector<MergeRect> merges;
  std::optional<AutoFilter> auto_filter;
  std::optional<SortState> sort_state;
  std::vector<CfRule> conditional_formats;
  std::vector<DataValidation> validations;
  std::vector<ChartObject> charts;
  std::vector<annotations::Note> notes;
  std::vector<Thread> threads;
  std::vector<annotations::Hyperlink> hyperlinks;
  std::vector<PivotTable> pivots;
  std::vector<tables::Table> tables;
  OutlineProps outline;
  std::vector<std::uint32_t> row_breaks;
  std::vector<std::uint32_t> col_breaks;
  // Each naming its image in the workbook's media table (or, as older
  // snapshots were written, carrying it).
  std::vector<picture::NamedPicture> pictures;
  std::optional<SheetProtection> protection;
  std::vector<Slicer> slicers;
  bool chart_sheet = false;
  std::vector<SparklineGroup> sparklines;

  friend bool operator==(const SheetSnapshot&, const SheetSnapshot&) = default;
  // Every list is read element by element from the text: any of them may be
  // long in a hostile or very large document.
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = SheetSnapshot;
    return members("SheetSnapshot", required("name", &S::name),
                   defaulted("cells", &S::cells).streamed().apart(), defaulted("cols", &S::cols).streamed().apart(),
                   defaulted("rows", &S::rows).streamed().apart(), defaulted("format", &S::format),
                   optional_trailing("tabColor", &S::tab_color).skip_if_empty(),
                   defaulted("view", &S::view).skip_if_default(),
                   defaulted("hidden", &S::hidden).skip_if_default(),
                   defaulted("veryHidden", &S::very_hidden).skip_if_default(),
                   defaulted("merges", &S::merges).streamed().skip_if_empty(),
                   optional_trailing("autoFilter", &S::auto_filter).apart().skip_if_empty(),
                   optional_trailing("sortState", &S::sort_state).apart().skip_if_empty(),
                   defaulted("conditionalFormats", &S::conditional_formats).streamed().apart().skip_if_empty(),
                   defaulted("validations", &S::validations).streamed().apart().skip_if_empty(),
                   defaulted("charts", &S::charts).streamed().apart().skip_if_empty(),
                   defaulted("notes", &S::notes).streamed().apart().skip_if_empty(),
                   defaulted("threads", &S::threads).streamed().apart().skip_if_empty(),
                   defaulted("hyperlinks", &S::hyperlinks).streamed().apart().skip_if_empty(),
                   defaulted("pivots", &S::pivots).streamed().apart().skip_if_empty(),
                   defaulted("tables", &S::tables).streamed().apart().skip_if_empty(),
                   defaulted("outline", &S::outline).skip_if_default(),
                   defaulted("rowBreaks", &S::row_breaks).streamed().skip_if_empty(),
                   defaulted("colBreaks", &S::col_breaks).streamed().skip_if_empty(),
                   defaulted("pictures", &S::pictures).streamed().apart().skip_if_empty(),
                   optional_trailing("protection", &S::protection).apart().skip_if_empty(),
                   defaulted("slicers", &S::slicers).streamed().apart().skip_if_empty(),
                   defaulted("chartSheet", &S::chart_sheet).skip_if_default(),
                   defaulted("sparklines", &S::sparklines).streamed().apart().skip_if_empty());
  }();
};

struct WorkbookSnapshot {
  std::vector<SheetSnapshot> sheets;  // tab order
  std::vector<CellStyle> styles;      // position i: the style of id i
  std::vector<NameSnapshot> names;
  std::vector<Person> persons;
  std::vector<PivotCache> pivot_caches;
  std::optional<WorkbookProtection> protection;
  TableStyles table_styles;
  std::vector<SlicerCache> slicer_caches;
  CalcSettings calc;
  // Each distinct image of the pictures once, whatever pictures on whatever
  // sheets show it.
  std::vector<picture::MediaEntry> media;

  friend bool operator==(const WorkbookSnapshot&, const WorkbookSnapshot&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using W = WorkbookSnapshot;
    return members(
        "WorkbookSnapshot", required("sheets", &W::sheets).streamed(),
        required("styles", &W::styles).streamed().apart(), defaulted("names", &W::names).streamed().skip_if_empty(),
        defaulted("persons", &W::persons).streamed().apart().skip_if_empty(),
        defaulted("pivotCaches", &W::pivot_caches).streamed().apart().skip_if_empty(),
        optional_trailing("protection", &W::protection).apart().skip_if_empty(),
        defaulted("tableStyles", &W::table_styles).apart().skip_if([](const TableStyles& t) {
          return t.is_default();
        }),
        defaulted("slicerCaches", &W::slicer_caches).streamed().apart().skip_if_empty(),
        defaulted("calc", &W::calc).skip_if_default(),
        defaulted("media", &W::media).streamed().apart().skip_if_empty());
  }();
};

// The compact JSON text of the snapshot, written straight into one buffer.
std::string write(const WorkbookSnapshot& snap);

// Reads one snapshot object; only the JSON shape is checked here (sheet
// names, positions, styles and coordinates are checked by
// Workbook::from_snapshot). The cell, column and row lists are read element
// by element, never as one tree of the whole text.
[[nodiscard]] std::expected<WorkbookSnapshot, codec::json::JsonError> read(std::string_view text);

// The input text that, entered into a cell, gives the content back: a
// formula's text, a number's shortest positional digits, TRUE/FALSE, an
// error literal, a text with an apostrophe in front where typing it bare
// would read as something else; empty for no content, arrays and spilled
// cells.
std::string content_to_input(const engine_formula::CellContent& content);

}  // namespace model_sheet::snapshot
