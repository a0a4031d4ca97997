// The operations of the protection kinds, whose areas are not built yet.
#include "calc_core/command/pending/protection.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(ProtectSheet)
CALC_COMMAND_DEFINE_OPS(UnprotectSheet)
CALC_COMMAND_DEFINE_OPS(ProtectWorkbook)
CALC_COMMAND_DEFINE_OPS(UnprotectWorkbook)
CALC_COMMAND_DEFINE_OPS(RestoreSheetProtection)
CALC_COMMAND_DEFINE_OPS(RestoreWorkbookProtection)
