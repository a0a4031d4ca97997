// The operations of the table, table-style and table restore commands.
#include "calc_core/command/tables.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(CreateTable)
CALC_COMMAND_DEFINE_OPS(RenameTable)
CALC_COMMAND_DEFINE_OPS(SetTableStyle)
CALC_COMMAND_DEFINE_OPS(SetTableOptions)
CALC_COMMAND_DEFINE_OPS(SetTotalsFunction)
CALC_COMMAND_DEFINE_OPS(ResizeTable)
CALC_COMMAND_DEFINE_OPS(ConvertToRange)
CALC_COMMAND_DEFINE_OPS(InsertTableRows)
CALC_COMMAND_DEFINE_OPS(DeleteTableRows)
CALC_COMMAND_DEFINE_OPS(InsertTableCols)
CALC_COMMAND_DEFINE_OPS(DeleteTableCols)
CALC_COMMAND_DEFINE_OPS(SetTableFilter)
CALC_COMMAND_DEFINE_OPS(RenameTableColumn)
CALC_COMMAND_DEFINE_OPS(SetTableStyles)
CALC_COMMAND_DEFINE_OPS(RestoreTables)
CALC_COMMAND_DEFINE_OPS(ShiftTableCells)
