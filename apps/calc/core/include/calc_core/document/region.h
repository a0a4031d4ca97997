// The query replies built from views: RegionSnapshot (everything the grid
// needs for one rectangle of a sheet) and WorkbookInfo (the workbook-level
// state), with their JSON forms.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "calc_core/document/feature_views.h"
#include "calc_core/document/name_info.h"
#include "calc_core/document/views.h"
#include "codec/json/custom.h"
#include "codec/json/record.h"
#include "engine_formula/value/coord.h"
#include "model_sheet/chart/chart_object.h"
#include "model_sheet/protection/protection.h"
#include "model_sheet/style/cell_style.h"
#include "model_sheet/workbook/merge.h"
#include "model_sheet/workbook/object_kinds.h"
#include "model_sheet/workbook/view.h"
#include "model_sheet/workbook/workbook.h"

namespace calc_core {

// The cells of a region snapshot in ascending (row, col) order: the views
// themselves or, in a snapshot made to be written straight away
// (CalcDocument::snapshot_to_write), no views but the block they come from.
// Such a list is written by walking the block's cells and writing each
// cell's view as it is visited, byte for byte as the view itself is
// written, with no list of views made first. Its workbook must outlive it
// and not change before it is written.
struct SnapshotCells : std::vector<CellView> {
  struct Block {
    const model_sheet::Workbook* workbook;
    engine_formula::RangeRef range;
    std::size_t estimate;  // about how many cells the walk finds
    // The cells with a note or comment thread, ascending: described even
    // when they hold nothing else.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> annotated = {};
  };
  using std::vector<CellView>::vector;
  std::optional<Block> block;

  // Read as a list of views; written from the block when there is one.
  static codec::json::Status read(const codec::json::Reader& r, const codec::json::Value& v, SnapshotCells& out);
  static void write(codec::json::Writer& w, const SnapshotCells& cells);
  static constexpr auto json = codec::json::custom<SnapshotCells>("a sequence", &SnapshotCells::read,
                                                                  &SnapshotCells::write);
};

struct RegionSnapshot {
  SheetId sheet;
  std::uint32_t r0 = 0, c0 = 0, r1 = 0, c1 = 0;  // the rectangle asked for, inclusive
  SnapshotCells cells;
  std::vector<ColView> cols;
  std::vector<RowView> rows;
  model_sheet::SheetFormat format;
  std::vector<model_sheet::MergeRect> merges;
  std::vector<CellCf> cf;
  std::vector<model_sheet::DataValidation> validations;
  std::vector<model_sheet::ChartObject> charts;
  std::vector<PivotSummary> pivots;
  std::vector<SparklineGroupView> sparklines;
  // The runs of hidden (or filtered) rows and of hidden columns that meet
  // the rectangle, as [first, last] pairs, each whole even where it reaches
  // past the rectangle: a page learns a long hidden run from one block
  // instead of from every block the run covers.
  std::vector<std::array<std::uint32_t, 2>> hidden_rows;
  std::vector<std::array<std::uint32_t, 2>> hidden_cols;

  static constexpr auto json = [] {
    using namespace codec::json;
    using R = RegionSnapshot;
    return members("RegionSnapshot", required("sheet", &R::sheet), required("r0", &R::r0), required("c0", &R::c0),
                   required("r1", &R::r1), required("c1", &R::c1), required("cells", &R::cells),
                   required("cols", &R::cols), required("rows", &R::rows), required("format", &R::format),
                   defaulted("merges", &R::merges).skip_if_empty(), defaulted("cf", &R::cf).skip_if_empty(),
                   defaulted("validations", &R::validations).skip_if_empty(),
                   defaulted("charts", &R::charts).skip_if_empty(), defaulted("pivots", &R::pivots).skip_if_empty(),
                   defaulted("sparklines", &R::sparklines).skip_if_empty(),
                   defaulted("hiddenRows", &R::hidden_rows).skip_if_empty(),
                   defaulted("hiddenCols", &R::hidden_cols).skip_if_empty());
  }();
};

struct WorkbookInfo {
  std::vector<SheetInfo> sheets;  // tab order
  std::vector<model_sheet::CellStyle> styles;  // position = StyleId
  std::uint64_t revision = 0;  // the undo host's revision at the reply
  std::vector<NameInfo> names;
  std::vector<model_sheet::Person> persons;
  std::vector<std::uint32_t> stale_pivots;
  std::optional<model_sheet::WorkbookProtection> workbook_protection;
  SheetId active_sheet;
  model_sheet::TableStyles table_styles;
  calc_tools::CalcState calc;
  // The theme's twelve colours as "RRGGBB" in slot order (dark 1, light 1,
  // dark 2, light 2, accents 1 to 6, hyperlink, followed hyperlink); empty
  // when the workbook keeps the default scheme.
  std::vector<std::string> theme_colors;

  static constexpr auto json = [] {
    using namespace codec::json;
    using W = WorkbookInfo;
    return members("WorkbookInfo", required("sheets", &W::sheets), required("styles", &W::styles),
                   required("revision", &W::revision), defaulted("names", &W::names).skip_if_empty(),
                   defaulted("persons", &W::persons).skip_if_empty(),
                   defaulted("stalePivots", &W::stale_pivots).skip_if_empty(),
                   optional("workbookProtection", &W::workbook_protection).with<ProtectionViewMember>().skip_if_empty(),
                   required("activeSheet", &W::active_sheet),
                   defaulted("tableStyles", &W::table_styles).skip_if([](const model_sheet::TableStyles& t) {
                     return t.is_default();
                   }),
                   required("calc", &W::calc), defaulted("themeColors", &W::theme_colors).skip_if_empty());
  }();
};

}  // namespace calc_core
