// The operations of calculateNow and compound.
#include "calc_core/command/compound.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(CalculateNow)
CALC_COMMAND_DEFINE_OPS(Compound)
