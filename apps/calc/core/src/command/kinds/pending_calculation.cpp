// The operations of the calculation kinds, whose areas are not built yet.
#include "calc_core/command/pending/calculation.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(SetCalcOptions)
CALC_COMMAND_DEFINE_OPS(CalculateSheet)
CALC_COMMAND_DEFINE_OPS(ApplyNames)
CALC_COMMAND_DEFINE_OPS(ConvertToNumber)
CALC_COMMAND_DEFINE_OPS(PasteNameList)
