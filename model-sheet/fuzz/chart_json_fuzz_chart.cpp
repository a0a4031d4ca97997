// The sheet-chart fuzz target's whole-chart round trip: the chart family's
// readers and writers compiled here, in a unit that sees no workbook.
#include "chart_json_fuzz.h"
#include "core_model/chart/chart.h"

namespace chart_json_fuzz {

void exercise_chart(std::string_view text, const codec::json::Value* tree) {
  (void)exercise<core_model::chart::Chart>(text, tree);
}

}  // namespace chart_json_fuzz
