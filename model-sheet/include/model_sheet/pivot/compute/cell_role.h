// The role of one output cell of a computed pivot table: a caption, an item
// label, a value, a total, a report filter selection or an empty cell. Roles
// are written (the pivot-at reply's cell kind), never read.
#pragma once

#include <cstdint>

#include "codec/json/enumeration.h"

namespace model_sheet::pivot {

enum class CellRole : std::uint8_t { Header, RowLabel, ColLabel, Value, Subtotal, GrandTotal, Page, Blank };
constexpr auto json_description(codec::json::type_t<CellRole>) {
  return codec::json::enumeration<CellRole>("CellRole", "header", "rowLabel", "colLabel", "value", "subtotal",
                                            "grandTotal", "page", "blank");
}

}  // namespace model_sheet::pivot
