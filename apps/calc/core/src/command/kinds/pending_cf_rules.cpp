// The operations of the cf rules kinds, whose areas are not built yet.
#include "calc_core/command/pending/cf_rules.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(AddCfRule)
CALC_COMMAND_DEFINE_OPS(UpdateCfRule)
CALC_COMMAND_DEFINE_OPS(RemoveCfRule)
CALC_COMMAND_DEFINE_OPS(ReorderCfRule)
CALC_COMMAND_DEFINE_OPS(ClearCf)
