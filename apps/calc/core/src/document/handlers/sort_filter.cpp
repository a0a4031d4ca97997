// Sort and AutoFilter handlers. Until each is built it refuses and changes
// nothing.
#include "calc_core/command/sort_filter.h"
#include "document/handlers/pending.h"

namespace calc_core::handlers {

Result sort_range(CalcDocument&, const SortRange&) { return refuse<SortRange>(); }
Result sort_by_column(CalcDocument&, const SortSheetByColumn&) { return refuse<SortSheetByColumn>(); }
Result set_auto_filter(CalcDocument&, SheetId, const std::optional<Rect>&) { return refuse<SetAutoFilter>(); }
Result set_filter_column(CalcDocument&, const SetFilterColumn&) { return refuse<SetFilterColumn>(); }
Result clear_filters(CalcDocument&, const ClearFilters&) { return refuse<ClearFilters>(); }
Result reapply_filter(CalcDocument&, const ReapplyFilter&) { return refuse<ReapplyFilter>(); }

}  // namespace calc_core::handlers
