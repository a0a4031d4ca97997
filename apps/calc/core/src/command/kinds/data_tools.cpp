// The operations of the data-tool kinds.
#include "calc_core/command/data_tools.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(RemoveDuplicates)
CALC_COMMAND_DEFINE_OPS(TextToColumns)
CALC_COMMAND_DEFINE_OPS(Consolidate)
CALC_COMMAND_DEFINE_OPS(FlashFill)
CALC_COMMAND_DEFINE_OPS(Subtotal)
CALC_COMMAND_DEFINE_OPS(RemoveSubtotals)
