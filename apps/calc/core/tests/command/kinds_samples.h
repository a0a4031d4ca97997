// The samples of every built kind for the round trip in
// command_kinds_test.cpp, members set away from their defaults; each group is
// made in its own unit (kinds_samples_*.cpp), which includes only the headers
// of its families.
#pragma once

#include <vector>

#include "calc_core/command/command.h"

namespace calc_core::testing::samples {

std::vector<CalcCommand> cells_and_sheets();
std::vector<CalcCommand> names_and_calculation();
std::vector<CalcCommand> annotations_and_protection();
std::vector<CalcCommand> tables();
std::vector<CalcCommand> rules_and_charts();
std::vector<CalcCommand> data_tools_and_outline();
std::vector<CalcCommand> objects_and_pivots();

}  // namespace calc_core::testing::samples
