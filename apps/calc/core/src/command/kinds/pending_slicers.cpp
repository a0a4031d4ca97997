// The operations of the slicers kinds, whose areas are not built yet.
#include "calc_core/command/pending/slicers.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(InsertSlicers)
CALC_COMMAND_DEFINE_OPS(SetSlicerSelection)
CALC_COMMAND_DEFINE_OPS(UpdateSlicer)
CALC_COMMAND_DEFINE_OPS(DeleteSlicer)
CALC_COMMAND_DEFINE_OPS(SetSlicerConnections)
