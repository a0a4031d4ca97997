// The operations of sort and the AutoFilter.
#include "calc_core/command/sort_filter.h"
#include "command/kinds/payload_ops.h"

CALC_COMMAND_DEFINE_OPS(SortRange)
CALC_COMMAND_DEFINE_OPS(SortSheetByColumn)
CALC_COMMAND_DEFINE_OPS(SetAutoFilter)
CALC_COMMAND_DEFINE_OPS(SetFilterColumn)
CALC_COMMAND_DEFINE_OPS(ClearFilters)
CALC_COMMAND_DEFINE_OPS(ReapplyFilter)
