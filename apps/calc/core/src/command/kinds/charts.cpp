// The operations of the chart kinds.
#include "calc_core/command/charts.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(AddChart)
CALC_COMMAND_DEFINE_OPS(InsertPivotChart)
CALC_COMMAND_DEFINE_OPS(UpdateChart)
CALC_COMMAND_DEFINE_OPS(SetChartAnchor)
CALC_COMMAND_DEFINE_OPS(SetChartSeries)
CALC_COMMAND_DEFINE_OPS(RemoveChart)
CALC_COMMAND_DEFINE_OPS(SetChartSheet)
