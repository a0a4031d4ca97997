// The operations of the conditional-format, validation and rule restore commands.
#include "calc_core/command/rules.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(AddCfRule)
CALC_COMMAND_DEFINE_OPS(UpdateCfRule)
CALC_COMMAND_DEFINE_OPS(RemoveCfRule)
CALC_COMMAND_DEFINE_OPS(ReorderCfRule)
CALC_COMMAND_DEFINE_OPS(ClearCf)
CALC_COMMAND_DEFINE_OPS(SetValidation)
CALC_COMMAND_DEFINE_OPS(RemoveValidation)
CALC_COMMAND_DEFINE_OPS(RestoreCfRules)
CALC_COMMAND_DEFINE_OPS(RestoreValidations)
