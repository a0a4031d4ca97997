// The operations of the table styles kinds, whose areas are not built yet.
#include "calc_core/command/pending/table_styles.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(SetTableStyles)
