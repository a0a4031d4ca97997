// Samples for the round trip of every kind (command_kinds_test.cpp): the cell, line, structure,
// sheet, paste, fill, sort and filter kinds. One group of kinds per unit, each including only its
// families' headers.
#include "kinds_samples.h"

#include "calc_core/command/cells.h"
#include "calc_core/command/lines.h"
#include "calc_core/command/paste.h"
#include "calc_core/command/sheets.h"
#include "calc_core/command/sort_filter.h"
#include "calc_core/command/structure.h"

namespace calc_core::testing::samples {

// Prepares a border side, a style, a filter and a sort key, then lists the commands that use them
// among others written in place. Optional members appear both given and left out: SetColWidth has
// 12.5 while SetRowHeight has nullopt. In SheetViewPatch an empty member stands beside a 0 and a
// false, and the three have to stay apart.
std::vector<CalcCommand> cells_and_sheets() {
  using core_model::Color;
  // Used for the first and the last of the eight edges in SetBorders. Between them stand
  // EdgeEdit::None{} and plain {}, so an edge is given in three ways.
  model_sheet::BorderSide thick{model_sheet::BorderStyle::Thick, Color::rgb(1, 2, 3)};
  CellStyle bold;
  bold.font.bold = true;
  model_sheet::sortfilter::Filter values = model_sheet::sortfilter::Filter::Values{{"a", ""}};
  // SortRange takes this key first and a default SortKey{} second, so the order of the keys
  // matters to the comparison.
  SortKey key{3, false, model_sheet::SortKind::Numbers, model_sheet::SortOn::FontColor{Color::auto_()},
              std::vector<std::string>{"x"}};
  // PasteRange lists just two opposite corners of its 2 by 2 source, (0, 0) and (1, 1); one has no
  // fourth member and the other has 3.
  return {
      SetInput{1, 2, 3, "=A1&\"x\""},
      ClearRange{1, 2, 3, 4, 5},
      ApplyStyle{0, 1, 1, 2, 2, bold},
      SetBorders{0, 1, 1, 2, 2, BorderEdits{EdgeEdit::Line{thick}, EdgeEdit::None{}, {}, {}, EdgeEdit::None{}, {}, {}, EdgeEdit::Line{thick}}},
      SetColWidth{0, 4, 12.5},
      SetRowHeight{0, 4, std::nullopt},
      SetColHidden{0, 4, true},
      SetRowHidden{0, 4, true},
      InsertRows{0, 3, 2},
      DeleteRows{0, 3, 2},
      InsertCols{1, 3, 2},
      DeleteCols{1, 3, 2},
      InsertCells{0, 1, 1, 2, 2, InsertShift::Down},
      DeleteCells{0, 1, 1, 2, 2, DeleteShift::Left},
      AddSheet{"New", 2},
      RenameSheet{1, "Renamed"},
      DeleteSheet{1},
      DuplicateSheet{1, "Copy", std::nullopt},
      MoveSheet{1, 0},
      SetSheetTabColor{1, Color::theme(core_model::ThemeColorSlot::Accent2, -0.25)},
      SetFreeze{0, 2, 1, 4, std::nullopt},
      SetSheetView{0, SheetViewPatch{1, std::nullopt, 150, false, true, 3, 4, 5, 6, 0, 700}},
      SetSheetHidden{0, true, true},
      MergeCells{0, 1, 1, 2, 2},
      UnmergeCells{0, 1, 1, 2, 2},
      PasteRange{0, 5, 5, SheetRect{1, 0, 0, 1, 1}, {{0, 0, "1", std::nullopt}, {1, 1, "=A1", 3}}, PasteMode::ValuesOnly,
                 true, 2, 3, true, PasteSpecial{PasteParts::AllAndColumnWidths, PasteOperation::Divide, true, true, true}},
      FillRange{0, Rect{0, 0, 0, 1}, Rect{1, 0, 9, 1}, FillMode::Alternate},
      SortRange{0, 0, 0, 9, 3, {key, SortKey{}}, true, true, true},
      SortSheetByColumn{0, 4, 2, false},
      SetAutoFilter{0, Rect{0, 0, 9, 3}},
      SetFilterColumn{0, 1, values},
      ClearFilters{3},
      ReapplyFilter{3},
  };
}

}  // namespace calc_core::testing::samples
