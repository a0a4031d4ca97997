// Samples for the round trip of every kind (command_kinds_test.cpp): the defined-name and
// calculation kinds. One group of kinds per unit, each including only its families' headers.
#include "kinds_samples.h"

#include "calc_core/command/calculation.h"
#include "calc_core/command/compound.h"
#include "calc_core/command/names.h"

namespace calc_core::testing::samples {

std::vector<CalcCommand> names_and_calculation() {
  return {
      DefineName{names::NameDef{"Rate", 2, "=0.5", "c", true, std::nullopt}},
      UpdateName{"Rate", 2, names::NameDef{"Rate2", std::nullopt, "Data!$B$2", std::nullopt, false, std::nullopt}},
      DeleteName{"Rate2", std::nullopt},
      CreateNamesFromSelection{1, 0, 0, 9, 3, names::NameEdges{true, true, false, false}},
      SetCalcOptions{calc_tools::CalcOptions{calc_tools::CalcModeWire::Manual, false, true}},
      CalculateNow{},
      CalculateSheet{4},
      ApplyNames{0, 0, 0, 9, 3, {"Rate", "Total"}, true},
      ConvertToNumber{0, {Rect{0, 0, 9, 0}, Rect{5, 1, 5, 1}}},
      PasteNameList{0, 3, 2},
  };
}

}  // namespace calc_core::testing::samples
