// The operations of the sparkline command.
#include "calc_core/command/pending/sparklines.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(SetSparklineGroups)
