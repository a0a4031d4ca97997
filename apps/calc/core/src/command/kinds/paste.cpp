// The operations of merges, paste and fill.
#include "calc_core/command/paste.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(MergeCells)
CALC_COMMAND_DEFINE_OPS(UnmergeCells)
CALC_COMMAND_DEFINE_OPS(PasteRange)
CALC_COMMAND_DEFINE_OPS(FillRange)
