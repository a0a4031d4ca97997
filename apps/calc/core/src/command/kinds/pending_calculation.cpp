// The operations of the calculation kinds (calculateNow is the command list's
// own, in compound.cpp).
#include "calc_core/command/calculation.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(SetCalcOptions)
CALC_COMMAND_DEFINE_OPS(CalculateSheet)
CALC_COMMAND_DEFINE_OPS(ApplyNames)
CALC_COMMAND_DEFINE_OPS(ConvertToNumber)
CALC_COMMAND_DEFINE_OPS(PasteNameList)
