// The operations of the sparklines kinds, whose areas are not built yet.
#include "calc_core/command/pending/sparklines.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(SetSparklineGroups)
