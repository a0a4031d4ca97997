// The operations of the fourteen pivot-table kinds.
#include "calc_core/command/pivots.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(CreatePivot)
CALC_COMMAND_DEFINE_OPS(UpdatePivot)
CALC_COMMAND_DEFINE_OPS(RefreshPivot)
CALC_COMMAND_DEFINE_OPS(DeletePivot)
CALC_COMMAND_DEFINE_OPS(MovePivot)
CALC_COMMAND_DEFINE_OPS(ExpandCollapse)
CALC_COMMAND_DEFINE_OPS(SetPageFilter)
CALC_COMMAND_DEFINE_OPS(ChangePivotSource)
CALC_COMMAND_DEFINE_OPS(ShowPivotDetails)
CALC_COMMAND_DEFINE_OPS(GroupPivotField)
CALC_COMMAND_DEFINE_OPS(UngroupPivotField)
CALC_COMMAND_DEFINE_OPS(SetCalculatedField)
CALC_COMMAND_DEFINE_OPS(SetCalculatedItem)
CALC_COMMAND_DEFINE_OPS(ShowReportFilterPages)
