// Test support: the two-sheet workbook with a chart sheet that the chart
// reference tests and the LibreOffice peer both take through the same
// edits, and a one-line summary of every chart's anchor and formulas.
#pragma once

#include <string>

#include "model_sheet/workbook/workbook.h"
#include "model_sheet/chart/chart_object.h"

namespace model_sheet::testing {

// Data:  A1 Name, B1 East, C1 West; A2:A6 a..e, B2:B6 1..5, C2:C6 10..50.
// View:  A1 Title; one chart with a two-cell anchor over B3:F11 whose
//        title is " =View!$A$1" and whose two series show Data's columns
//        B and C with the categories of column A.
// Data also holds a chart over E2:I9 with unqualified references, and
// "Sheet Chart" is a chart sheet whose chart shows Data!C2:C6.
inline constexpr engine_formula::SheetId kData{0};
inline constexpr engine_formula::SheetId kView{1};
inline constexpr engine_formula::SheetId kChartSheet{2};

Workbook chart_fixture();

// "Sheet: [r0-r1:c0-c1] formula; formula | Sheet: …": per sheet in tab
// order its charts' two-cell anchors (rows then columns) and formulas, a
// formula with white space quoted.
std::string chart_summary(const Workbook& wb);

}  // namespace model_sheet::testing
