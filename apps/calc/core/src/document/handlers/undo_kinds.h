// The kinds of sheet object the inverse of a line edit or cell shift puts
// back, for the check that no kind the workbook moves is left out.
#pragma once

#include <string_view>
#include <vector>

namespace calc_core::handlers {

// Named as model_sheet::sheet_object_kinds() names them: those the
// structural handler's own table walks, and those taken back beside it.
std::vector<std::string_view> structural_undo_kinds();

}  // namespace calc_core::handlers
