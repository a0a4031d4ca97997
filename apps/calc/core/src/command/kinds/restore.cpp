// The operations of the restores of cells, styles, lines, sheets, merges and filter state.
#include "calc_core/command/restore.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(RestoreFilterState)
CALC_COMMAND_DEFINE_OPS(RestoreCells)
CALC_COMMAND_DEFINE_OPS(RestoreStyles)
CALC_COMMAND_DEFINE_OPS(RestoreCols)
CALC_COMMAND_DEFINE_OPS(RestoreRows)
CALC_COMMAND_DEFINE_OPS(RestoreSheet)
CALC_COMMAND_DEFINE_OPS(RestoreMerges)
