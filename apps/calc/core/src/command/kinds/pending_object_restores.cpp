// The operations of the restores of sheet objects and workbook records (those
// of names and annotations carry their lists; the others are not built yet).
#include "calc_core/command/pending/object_restores.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(RestoreSlicers)
CALC_COMMAND_DEFINE_OPS(RestoreAnnotations)
CALC_COMMAND_DEFINE_OPS(RestorePersons)
CALC_COMMAND_DEFINE_OPS(RestoreNames)
CALC_COMMAND_DEFINE_OPS(RestoreCharts)
