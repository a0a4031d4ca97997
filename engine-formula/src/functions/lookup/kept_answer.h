// Which exact lookups keep their answer when one cell of their table
// changes: the engine asks before it runs a lookup again after an edit of a
// single constant, so that editing a key of a long table runs only the few
// lookups whose answer can move.
#pragma once

#include "engine_formula/ast/expr.h"
#include "engine_formula/eval/context.h"
#include "engine_formula/value/coord.h"
#include "engine_formula/value/value.h"

namespace engine_formula::functions::lookup {

// One cell's value before and after an edit; every other cell as it is now.
struct CellChange {
  CellCoord cell;
  const Value& was;
  const Value& now;
};

// True only when the formula (its whole tree, evaluated at ctx.cell) is sure
// to give the answer it gave before the change: an exact VLOOKUP, HLOOKUP or
// MATCH of the built-in registry with a literal or single-cell lookup value
// that is not the changed cell, a plain reference as its table (which holds
// the changed cell and not the formula itself) and literal remaining
// arguments; the changed cell in the searched line equal to the lookup
// value neither before nor after, or off the searched line and off the
// answered one, or on the answered line away from the position found. Any
// other formula, or any doubt, gives false.
bool keeps_answer(const Expr& formula, const EvalContext& ctx, const CellChange& change);

}  // namespace engine_formula::functions::lookup
