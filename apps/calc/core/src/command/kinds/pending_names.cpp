// The operations of the defined-name kinds.
#include "calc_core/command/names.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(DefineName)
CALC_COMMAND_DEFINE_OPS(UpdateName)
CALC_COMMAND_DEFINE_OPS(DeleteName)
CALC_COMMAND_DEFINE_OPS(CreateNamesFromSelection)
