// Samples for the round trip of every kind (command_kinds_test.cpp): the table kinds. One group of
// kinds per unit, each including only its families' headers.
#include "kinds_samples.h"

#include "calc_core/command/cells.h"
#include "calc_core/command/sort_filter.h"
#include "calc_core/command/tables.h"

namespace calc_core::testing::samples {

// Prepares a bold style for ConvertToRange and a filter for SetTableFilter, then lists the table
// commands with their members given by position. Many of them carry the same table number, 7, but
// each sample stands alone and none relies on a table made by an earlier entry.
std::vector<CalcCommand> tables() {
  CellStyle bold;
  bold.font.bold = true;
  model_sheet::sortfilter::Filter values = model_sheet::sortfilter::Filter::Values{{"a", ""}};
  // SetTableOptions shows the three states of an option: false, true and not given. The table in
  // RestoreTables spans columns 0 to 1 and so brings two column names.
  return {
      CreateTable{1, 2, 3, 40, 5, true, "TableStyleLight9"},
      RenameTable{7, "Sales"},
      SetTableStyle{7, "", model_sheet::tables::TableLook{true, true, false, true}},
      SetTableOptions{7, false, true, std::nullopt},
      SetTotalsFunction{7, 4, model_sheet::tables::TotalsCell{model_sheet::tables::totals_cell::Label{"Total"}}},
      ResizeTable{7, 2, 3, 50, 6},
      ConvertToRange{7, {RangeFormat{2, 3, 2, 3, bold}}},
      InsertTableRows{7, 4, 2},
      DeleteTableRows{7, 4, 2},
      InsertTableCols{7, 4, 2},
      DeleteTableCols{7, 4, 2},
      SetTableFilter{7, 4, values},
      SetTableStyles{model_sheet::TableStyles{{}, "TableStyleLight1"}, {StyleRename{"Mine", "Yours"}}},
      RestoreTables{1, std::vector<model_sheet::tables::Table>{model_sheet::tables::Table::make(
                           3, "T", 0, 0, 4, 1, {"a", "b"})}},
      RenameTableColumn{7, 1, "Price"},
      ShiftTableCells{1, 2, 3, 4, 5, true, false},
  };
}

}  // namespace calc_core::testing::samples
