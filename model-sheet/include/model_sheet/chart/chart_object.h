// A chart placed on a sheet (ChartObject: its id on the sheet, name, anchor,
// chart model and the pivot table of a pivot chart), the one reading rule of
// stored chart and sparkline reference formulas (parse_ref) and the checks a
// chart passes before a sheet stores it (check_chart), with the JSON form.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/json/record.h"
#include "core_model/chart/chart.h"
#include "engine_formula/ast/expr.h"
#include "model_sheet/chart/anchor.h"
#include "model_sheet/workbook/error.h"

namespace model_sheet::chart {

using core_model::chart::Chart;

// One chart on a sheet. `id` is unique among the sheet's charts (0, handed
// to Workbook::add_chart or set_charts, asks for a fresh one); an empty
// `name` there asks for the default "Chart {id}". `pivot` names the pivot
// table that feeds a pivot chart. `edit_as` is the placement a file gave
// the frame, kept for the file written back. `z_index` is its stacking
// position among the sheet's drawing objects (DrawingKind).
struct ChartObject {
  std::uint32_t id = 0;
  std::string name;
  ChartAnchor anchor;
  Chart chart;
  std::optional<std::uint32_t> pivot;
  Placement edit_as = Placement::MoveAndSize;
  std::uint32_t z_index = 0;

  // A deep copy of a list.
  static std::vector<ChartObject> to_vec(const std::vector<ChartObject>& list) { return list; }

  friend bool operator==(const ChartObject&, const ChartObject&) = default;
};

// A stored reference formula as an expression: white space trimmed from both
// ends, one leading "=" dropped, the rest parsed as a formula under the
// parser's limits. None when it does not parse.
std::optional<engine_formula::Expr> parse_ref(std::string_view text);

// The most series a chart on a sheet may have.
inline constexpr std::size_t kMaxSeries = 255;

// The checks of a chart a sheet stores, in this order: style 1 to 48 ("style
// {n}"), every reference formula parses ("reference {quoted formula}"; a bare
// "#REF!" passes), at most 255 series ("more than 255 series"); each failure
// is the invalid-chart error with that detail.
[[nodiscard]] std::expected<void, Error> check_chart(const Chart& c);

// JSON form: {"id":1,"name":"Chart 1","anchor":…,"chart":…,"pivot":3,
// "editAs":"move","zIndex":2} with "id", "anchor" and "chart" required,
// "name" written when not empty, "pivot" when present (null reads as
// absent), "editAs" when not moveAndSize and "zIndex" when not 0. Reading
// does not check.

constexpr auto json_description(codec::json::type_t<ChartObject>) {
  using namespace codec::json;
  return members("ChartObject", required("id", &ChartObject::id),
                 defaulted("name", &ChartObject::name).skip_if_empty(),
                 required("anchor", &ChartObject::anchor), required("chart", &ChartObject::chart).apart(),
                 optional_trailing("pivot", &ChartObject::pivot).skip_if_empty(),
                 defaulted("editAs", &ChartObject::edit_as).skip_if_default(),
                 defaulted("zIndex", &ChartObject::z_index).skip_if_default());
}

}  // namespace model_sheet::chart
