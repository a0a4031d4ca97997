// The operations of the slicer kinds.
#include "calc_core/command/slicers.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(InsertSlicers)
CALC_COMMAND_DEFINE_OPS(SetSlicerSelection)
CALC_COMMAND_DEFINE_OPS(UpdateSlicer)
CALC_COMMAND_DEFINE_OPS(DeleteSlicer)
CALC_COMMAND_DEFINE_OPS(SetSlicerConnections)
