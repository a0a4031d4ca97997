// The operations of column widths, row heights and hidden lines.
#include "calc_core/command/lines.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(SetColWidth)
CALC_COMMAND_DEFINE_OPS(SetRowHeight)
CALC_COMMAND_DEFINE_OPS(SetColHidden)
CALC_COMMAND_DEFINE_OPS(SetRowHidden)
