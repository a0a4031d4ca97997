// The operations of sort and the AutoFilter.
#include "calc_core/command/sort_filter.h"
#include "command/kinds/payload_ops.h"

#include <string>

#include "model_sheet/sortfilter/sort.h"

namespace calc_core {

codec::json::Status SortRange::validate(const SortRange& r) {
  using model_sheet::sortfilter::kMaxSortKeys;
  if (r.keys.size() <= kMaxSortKeys) return {};
  return std::unexpected(codec::json::errors::custom("a sort takes at most " + std::to_string(kMaxSortKeys) +
                                                     " keys, not " + std::to_string(r.keys.size())));
}

}  // namespace calc_core

CALC_COMMAND_DEFINE_OPS(SortRange)
CALC_COMMAND_DEFINE_OPS(SortSheetByColumn)
CALC_COMMAND_DEFINE_OPS(SetAutoFilter)
CALC_COMMAND_DEFINE_OPS(SetFilterColumn)
CALC_COMMAND_DEFINE_OPS(ClearFilters)
CALC_COMMAND_DEFINE_OPS(ReapplyFilter)
