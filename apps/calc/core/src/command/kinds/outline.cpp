// The operations of the outline and page-break kinds.
#include "calc_core/command/outline.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(GroupOutline)
CALC_COMMAND_DEFINE_OPS(SetOutlineCollapsed)
CALC_COMMAND_DEFINE_OPS(ShowOutlineLevel)
CALC_COMMAND_DEFINE_OPS(ClearOutline)
CALC_COMMAND_DEFINE_OPS(SetOutlineProps)
CALC_COMMAND_DEFINE_OPS(AutoOutline)
CALC_COMMAND_DEFINE_OPS(SetPageBreaks)
