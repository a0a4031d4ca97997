// The info functions in registration order, one row per function; rows are
// added here as the functions are written.
#include <array>

#include "engine_formula/functions/families.h"
#include "engine_formula/functions/registry.h"

namespace engine_formula::functions::info {

namespace {
constexpr std::array<Builtin, 0> kTable{};
}  // namespace

void register_(FunctionRegistry& r) {
  for (const Builtin& row : kTable) r.register_(row);
}

}  // namespace engine_formula::functions::info
