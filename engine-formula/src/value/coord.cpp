// Debug forms of the coordinate types.
#include "engine_formula/value/coord.h"

#include <fmt/format.h>

namespace engine_formula {

std::string SheetId::debug() const { return fmt::format("SheetId({})", id); }

std::string CellCoord::debug() const {
  return fmt::format("CellCoord {{ sheet: SheetId({}), row: {}, col: {} }}", sheet.id, row, col);
}

std::string RangeRef::debug() const {
  return fmt::format("RangeRef {{ sheet: SheetId({}), r0: {}, c0: {}, r1: {}, c1: {} }}", sheet.id,
                     r0, c0, r1, c1);
}

std::string CellRect::debug() const {
  return fmt::format("CellRect {{ r0: {}, c0: {}, r1: {}, c1: {} }}", r0, c0, r1, c1);
}

}  // namespace engine_formula
