// The names a new table name may not take: names and tables share one
// namespace.
#pragma once

#include "model_sheet/tables/table.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet::tables {

// Folded: every table's name, every defined name of every scope and, for
// each built-in name, its file spelling ("_xlnm.Print_Area"), which
// check_table_name refuses too.
UniqueNames taken_names(const Workbook& wb);

}  // namespace model_sheet::tables
