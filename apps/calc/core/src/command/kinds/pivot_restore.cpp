// The operations of restorePivots, apart from the other pivot kinds: it
// alone reads whole caches and pivot tables.
#include "calc_core/command/pivots.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(RestorePivots)
