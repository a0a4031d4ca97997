// EvalContext: what one evaluation is given, borrowed for its length.
#pragma once

#include "engine_formula/value/coord.h"

namespace engine_formula {

class CellProvider;
class FunctionRegistry;

struct EvalContext {
  const CellProvider& provider;
  const FunctionRegistry& registry;
  // The current date and time as a date serial (NOW, TODAY). The engine
  // passes eval::default_now.
  double (*clock)();
  // The formula cell: the sheet of unprefixed references, the row and
  // column of implicit intersection and of relative references in names.
  CellCoord cell;
};

}  // namespace engine_formula
