// Samples for the round trip of every kind (command_kinds_test.cpp): the conditional format,
// validation and chart kinds and the object restores. One group of kinds per unit, each including
// only its families' headers.
#include "kinds_samples.h"

#include "calc_core/command/charts.h"
#include "calc_core/command/pending/object_restores.h"
#include "calc_core/command/rules.h"

namespace calc_core::testing::samples {

// Builds one conditional format rule, one validation, one anchor and one chart, and reuses them
// across the add, update and restore commands, so changing one of these locals changes several
// samples at once. RestoreCfRules and RestoreCharts follow the filled object with a default one,
// which tests a list whose elements differ in what they set.
std::vector<CalcCommand> rules_and_charts() {
  // Between comes with two operands, "A1" and "5", whose order matters. The leading 7 is the
  // number that RemoveCfRule and ReorderCfRule also carry.
  model_sheet::CfRule cf_rule{7, {engine_formula::CellRect{0, 0, 9, 1}}, 2, true,
                              model_sheet::CfKind::CellIs{model_sheet::CompareOp::Between, {"A1", "5"}},
                              std::nullopt};
  model_sheet::DataValidation validation;
  validation.ranges = {engine_formula::CellRect{1, 1, 4, 1}};
  // The second entry holds a comma: joined with commas and split again, {"a", "b,c"} would come
  // back as three entries instead of two.
  validation.kind = model_sheet::ValidationKind::List{model_sheet::ListSource::Literal{{"a", "b,c"}}};
  // A line break cannot stand raw inside a JSON string, so it has to be escaped on writing and
  // restored on reading.
  validation.input_message = "line\nbreak";
  const model_sheet::chart::ChartAnchor chart_anchor{
      model_sheet::chart::ChartAnchor::TwoCell{{1, 2, 3, 4}, {5, 9, 0, 0}}};
  core_model::chart::Chart chart;
  chart.style = 7;
  // The series must be pushed before the next line, since back() on an empty vector is undefined.
  chart.series.push_back(core_model::chart::Series{});
  chart.series.back().values.value = core_model::chart::DataRef::Ref{"Sheet1!$B$2:$B$4", std::nullopt};
  // A number and a text share one list, so each value has to keep its own type.
  chart.categories = core_model::chart::DataRef{core_model::chart::DataRef::Literal{{core_model::chart::ChartValue::number(1.5), core_model::chart::ChartValue::text("x")}}};
  // SetChartSeries comes once with series and no categories, and once the other way round.
  return {
      AddCfRule{1, cf_rule},
      UpdateCfRule{1, cf_rule},
      RemoveCfRule{1, 7},
      ReorderCfRule{1, 7, 3},
      ClearCf{1, Rect{0, 1, 2, 3}},
      ClearCf{1, std::nullopt},
      SetValidation{1, validation},
      RemoveValidation{1, Rect{0, 1, 2, 3}},
      RestoreCfRules{1, {cf_rule, model_sheet::CfRule{}}},
      AddChart{1, chart_anchor, chart, std::nullopt, std::nullopt},
      AddChart{1, chart_anchor, chart, 9u, std::string("Sales")},
      InsertPivotChart{1, 3, chart_anchor, chart},
      UpdateChart{1, 2, chart},
      SetChartAnchor{1, 2, model_sheet::chart::ChartAnchor{model_sheet::chart::ChartAnchor::Absolute{1, 2, 30, 40}}},
      SetChartSeries{1, 2, chart.series, std::nullopt},
      SetChartSeries{1, 2, {}, chart.categories},
      RemoveChart{1, 2},
      SetChartSheet{1, true},
      RestoreCharts{1, {model_sheet::chart::ChartObject{2, "Kept", chart_anchor, chart, 5u},
                        model_sheet::chart::ChartObject{}}},
      RestoreValidations{1, {validation}},
      RestorePersons{{model_sheet::annotations::Person{"{P}", "Ann", "A", "ann@x", "AD"}, model_sheet::annotations::Person{}}},
      RestoreNames{{names::NameDef{"Total", std::nullopt, "Data!$A$1", std::nullopt, false, std::nullopt},
                    names::NameDef{"Print_Area", 3, "Data!$A:$B", "note", true, model_sheet::BuiltinName::PrintArea}}},
  };
}

}  // namespace calc_core::testing::samples
