// The walk over every formula cell of the live sheets, in the engine's sheet
// order, that formulas() and formula_values() share.
#pragma once

#include "engine_formula/engine/engine.h"
#include "engine_formula/engine/sheet.h"

namespace calc_core::detail {

// Calls f(cell, formula, entry) for each formula cell; `entry` holds the
// last computed value.
template <class F>
void for_each_formula(const engine_formula::Engine& engine, F&& f) {
  for (engine_formula::SheetId id : engine.sheet_order()) {
    const engine_formula::Sheet* sheet = engine.sheet(id);
    if (!sheet || sheet->removed) continue;
    for (const auto& item : sheet->contents()) {
      const auto* formula = item.second.content.if_formula();
      if (!formula) continue;
      const engine_formula::CellCoord cell{id, engine_formula::engine::key_row(item.key()),
                                           engine_formula::engine::key_col(item.key())};
      f(cell, *formula, item.second);
    }
  }
}

}  // namespace calc_core::detail
