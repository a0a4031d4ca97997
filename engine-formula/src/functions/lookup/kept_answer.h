// Which exact lookups keep their answer when one cell of their table
// changes: the engine asks before it runs a lookup again after an edit of a
// single constant, so that editing a key of a long table runs only the few
// lookups whose answer can move. A formula's shape is found once and kept
// by the engine while the formula and the sheet names stay as they are.
#pragma once

#include <cstdint>
#include <optional>

#include "engine_formula/ast/expr.h"
#include "engine_formula/eval/context.h"
#include "engine_formula/eval/provider.h"
#include "engine_formula/functions/registry.h"
#include "engine_formula/value/coord.h"
#include "engine_formula/value/value.h"

namespace engine_formula::functions::lookup {

// One cell's value before and after an edit; every other cell as it is now.
struct CellChange {
  CellCoord cell;
  const Value& was;
  const Value& now;
};

// A formula that is one exact VLOOKUP, HLOOKUP or MATCH of the built-in
// registry, with its references resolved.
struct ExactLookup {
  enum class Kind : std::uint8_t { VLookup, HLookup, Match };
  Kind kind = Kind::VLookup;
  RangeRef table;
  // VLOOKUP and HLOOKUP: the answered column or row, counted from the
  // searched one (0 answers with the key itself).
  std::uint32_t answered = 0;
  // The cell read as the lookup value; none for a literal.
  std::optional<CellCoord> needle_cell;
  Value literal;
};

class KeptAnswers {
 public:
  explicit KeptAnswers(const FunctionRegistry& registry);

  // The formula (its whole tree, evaluated at ctx.cell) as an exact lookup:
  // the function with its last argument FALSE or 0 written as such, a
  // literal or single-cell lookup value, a plain reference as its table and
  // a literal index inside the table. None for every other formula.
  std::optional<ExactLookup> shape_of(const Expr& formula, const EvalContext& ctx) const;
  // Whether the formula is a call of VLOOKUP, HLOOKUP or MATCH at all, by its
  // name alone (shape_of answers none for every other formula).
  static bool names_a_lookup(const Expr& formula) noexcept;

  // True only when the lookup at `formula_cell`, whose lookup value reads
  // `raw`, is sure to give the answer it gave before the change: the table
  // holds the changed cell and not the formula, the lookup value is not the
  // changed cell, and the changed cell, on the searched line, equals the
  // lookup value neither before nor after, or lies off the searched and the
  // answered line, or on the answered line away from the position found.
  static bool keeps(const ExactLookup& lookup, const Value& raw, const CellCoord& formula_cell,
                    const CellProvider& provider, const CellChange& change);

 private:
  // VLOOKUP, HLOOKUP and MATCH are the built-ins.
  bool builtin_[3] = {false, false, false};
};

}  // namespace engine_formula::functions::lookup
