// The operations of sheet edits: add, rename, delete, duplicate, move, tab colour, freeze, view, hidden.
#include "calc_core/command/sheets.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(AddSheet)
CALC_COMMAND_DEFINE_OPS(RenameSheet)
CALC_COMMAND_DEFINE_OPS(DeleteSheet)
CALC_COMMAND_DEFINE_OPS(DuplicateSheet)
CALC_COMMAND_DEFINE_OPS(MoveSheet)
CALC_COMMAND_DEFINE_OPS(SetSheetTabColor)
CALC_COMMAND_DEFINE_OPS(SetFreeze)
CALC_COMMAND_DEFINE_OPS(SetSheetView)
CALC_COMMAND_DEFINE_OPS(SetSheetHidden)
