// The engine's table definitions rebuilt from the workbook's own tables, for
// the sheet operations (and the structural edits) that change which tables
// exist.
#pragma once

#include "engine_formula/engine/recalc.h"

namespace model_sheet {

class Workbook;

namespace sheet_tables {

// Turns the tables of every live sheet, in tab order and list order, into
// the engine's definitions and gives the recalculation of that change
// (Workbook::sync_tables).
engine_formula::Recalc sync_tables(Workbook& wb);

}  // namespace sheet_tables
}  // namespace model_sheet
