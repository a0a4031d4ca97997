// The operations of the cell contents and looks: setInput, clearRange, applyStyle, setBorders.
#include "calc_core/command/cells.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(SetInput)
CALC_COMMAND_DEFINE_OPS(ClearRange)
CALC_COMMAND_DEFINE_OPS(ApplyStyle)
CALC_COMMAND_DEFINE_OPS(SetBorders)
