// Readable failure messages for values, shared by every test that compares
// them (the evaluator and function fixture, the engine tests).
#pragma once

#include <ostream>

#include "engine_formula/value/value.h"

namespace engine_formula {
inline void PrintTo(const Value& v, std::ostream* os) { *os << v.debug(); }
}  // namespace engine_formula
