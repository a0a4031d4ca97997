// The operations of the validation kinds, whose areas are not built yet.
#include "calc_core/command/pending/validation.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(SetValidation)
CALC_COMMAND_DEFINE_OPS(RemoveValidation)
