// Samples for the round trip of every kind (command_kinds_test.cpp): the data tool, outline and
// page break kinds. One group of kinds per unit, each including only its families' headers.
#include "kinds_samples.h"

#include "calc_core/command/data_tools.h"
#include "calc_core/command/outline.h"

namespace calc_core::testing::samples {

namespace {

// Split at semicolons and tabs, the second column as text.
model_sheet::textio::TextImportOptions text_options() {
  model_sheet::textio::TextImportOptions o;
  model_sheet::textio::Delimited d;
  d.semicolon = true;
  d.tab = true;
  o.split = d;
  o.formats = {model_sheet::textio::column_format::General{}, model_sheet::textio::column_format::Text{}};
  o.decimal = U',';
  return o;
}

}  // namespace

std::vector<CalcCommand> data_tools_and_outline() {
  return {
      RemoveDuplicates{0, 1, 2, 9, 4, {2, 4}, true},
      TextToColumns{0, 1, 2, 9, text_options(), std::tuple<std::uint32_t, std::uint32_t>{3, 4}},
      Consolidate{0, 1, 2, model_sheet::consolidate::ConsolidateFunction::StdDevP, {SheetRect{1, 0, 0, 9, 3}}, true,
                  false, true},
      FlashFill{0, 2, {FlashCell{1, "Ann"}, FlashCell{3, "'007"}}},
      Subtotal{0, 0, 0, 9, 3, 1, SubtotalFunction::CountNums, {2, 3}, true, false},
      RemoveSubtotals{0, 0, 0, 9, 3},
      GroupOutline{0, model_sheet::outline::Axis::Cols, 4, 2, true},
      SetOutlineCollapsed{0, model_sheet::outline::Axis::Rows, 5, true},
      ShowOutlineLevel{0, model_sheet::outline::Axis::Cols, 3},
      ClearOutline{0, model_sheet::outline::Axis::Cols},
      SetOutlineProps{0, model_sheet::OutlineProps{false, true}},
      AutoOutline{0, 1, 2, 9, 4},
      SetPageBreaks{0, model_sheet::outline::Axis::Cols, {3, 5}},
  };
}

}  // namespace calc_core::testing::samples
