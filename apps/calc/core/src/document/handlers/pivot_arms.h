// The arms of the pivot handler, one per command kind: each does the
// command's work inside the open journal and leaves undoing it, when it
// fails, to the handler (but for sheets it added, which it removes).
#pragma once

#include "document/handlers/pivot_family.h"

namespace calc_core::handlers::pivots::arms {

// pivot_arms.cpp: the arms over the workbook's refresh, source and details.
[[nodiscard]] InnerResult refresh(CalcDocument& doc, const RefreshPivot& cmd);
[[nodiscard]] InnerResult change_source(CalcDocument& doc, const ChangePivotSource& cmd);
[[nodiscard]] InnerResult details(CalcDocument& doc, const ShowPivotDetails& cmd);

// pivot_edits.cpp: the arms over the workbook's create, update, delete,
// move and copy, grouping and calculated fields.
[[nodiscard]] InnerResult create(CalcDocument& doc, const CreatePivot& cmd);
[[nodiscard]] InnerResult update(CalcDocument& doc, const UpdatePivot& cmd);
[[nodiscard]] InnerResult delete_(CalcDocument& doc, const DeletePivot& cmd);
[[nodiscard]] InnerResult move(CalcDocument& doc, const MovePivot& cmd);
[[nodiscard]] InnerResult expand_collapse(CalcDocument& doc, const ExpandCollapse& cmd);
[[nodiscard]] InnerResult set_page_filter(CalcDocument& doc, const SetPageFilter& cmd);
[[nodiscard]] InnerResult report_pages(CalcDocument& doc, const ShowReportFilterPages& cmd);
[[nodiscard]] InnerResult group(CalcDocument& doc, const GroupPivotField& cmd);
[[nodiscard]] InnerResult ungroup(CalcDocument& doc, const UngroupPivotField& cmd);
[[nodiscard]] InnerResult calculated_field(CalcDocument& doc, const SetCalculatedField& cmd);
[[nodiscard]] InnerResult calculated_item(CalcDocument& doc, const SetCalculatedItem& cmd);

}  // namespace calc_core::handlers::pivots::arms
