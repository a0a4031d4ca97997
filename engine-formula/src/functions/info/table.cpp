// The information functions in registration order, one row per function.
#include "engine_formula/functions/families.h"
#include "engine_formula/functions/registry.h"
#include "info.h"

namespace engine_formula::functions::info {

namespace {
constexpr Builtin kTable[] = {
    {"NA", {0, 0}, na},
    {"ISERROR", {1, 1}, iserror},
    {"ISBLANK", {1, 1}, isblank},
    {"ISNUMBER", {1, 1}, isnumber},
    {"ISTEXT", {1, 1}, istext},
    {"ISNA", {1, 1}, isna},
    {"ISLOGICAL", {1, 1}, islogical},
    {"ISNONTEXT", {1, 1}, isnontext},
    {"ISERR", {1, 1}, iserr},
    {"ISREF", {1, 1}, isref},
    {"ISEVEN", {1, 1}, iseven},
    {"ISODD", {1, 1}, isodd},
    {"N", {1, 1}, n},
    {"T", {1, 1}, t},
    {"TYPE", {1, 1}, type},
    {"CELL", {1, 2}, cell},
};
}  // namespace

void register_(FunctionRegistry& r) {
  for (const Builtin& row : kTable) r.register_(row);
}

}  // namespace engine_formula::functions::info
