// Test support: an inverse command as short text, restoreCells(sheet:[row,
// col,"input",style]...) or compound[...;...;]; other kinds by their name.
#pragma once

#include <optional>
#include <string>

#include "calc_core/command/all.h"

namespace calc_core::testing {

inline std::string describe(const CalcCommand& c) {
  if (const auto* r = c.get_if<RestoreCells>()) {
    std::string out = "restoreCells(" + std::to_string(r->sheet) + ":";
    for (const auto& [row, col, input, style] : r->cells)
      out += "[" + std::to_string(row) + "," + std::to_string(col) + ",\"" + input + "\"," + std::to_string(style) + "]";
    return out + ")";
  }
  if (const auto* k = c.get_if<Compound>()) {
    std::string out = "compound[";
    for (const CalcCommand& inner : k->commands) out += describe(inner) + ";";
    return out + "]";
  }
  return std::string(c.name());
}

inline std::string describe(const std::optional<CalcCommand>& c) { return c ? describe(*c) : "none"; }

}  // namespace calc_core::testing
