// Rebuilding the engine's table definitions from the workbook's tables.
#include "sheet/table_sync.h"

#include "model_sheet/workbook/workbook.h"

namespace model_sheet::sheet_tables {

engine_formula::Recalc sync_tables(Workbook& wb) { return wb.sync_tables(); }

}  // namespace model_sheet::sheet_tables
