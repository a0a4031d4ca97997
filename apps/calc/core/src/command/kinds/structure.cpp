// The operations of whole-line inserts and deletes and the cell shifts.
#include "calc_core/command/structure.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(InsertRows)
CALC_COMMAND_DEFINE_OPS(DeleteRows)
CALC_COMMAND_DEFINE_OPS(InsertCols)
CALC_COMMAND_DEFINE_OPS(DeleteCols)
CALC_COMMAND_DEFINE_OPS(InsertCells)
CALC_COMMAND_DEFINE_OPS(DeleteCells)
