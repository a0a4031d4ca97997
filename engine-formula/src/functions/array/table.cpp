// The array functions in registration order, one row per function.
#include "array.h"
#include "engine_formula/functions/families.h"
#include "engine_formula/functions/registry.h"

namespace engine_formula::functions::array {

namespace {
// Ties each formula name to the function that computes it and to its smallest and largest argument
// count, where std::nullopt sets no upper limit. The functions index their required arguments
// directly, as filter does with args[1], so a row's minimum must cover them.
constexpr Builtin kTable[] = {
    {"FILTER", {2, 3}, filter, nullptr, false},
    {"RANDARRAY", {0, 5}, randarray, nullptr, true},
    {"SEQUENCE", {1, 4}, sequence, nullptr, false},
    {"SORT", {1, 4}, sort_, nullptr, false},
    {"SORTBY", {2, std::nullopt}, sortby, nullptr, false},
    {"UNIQUE", {1, 3}, unique, nullptr, false},
    {"TAKE", {2, 3}, take, nullptr, false},
    {"DROP", {2, 3}, drop, nullptr, false},
    {"VSTACK", {1, 254}, vstack, nullptr, false},
    {"HSTACK", {1, 254}, hstack, nullptr, false},
    {"CHOOSECOLS", {2, 254}, choosecols, nullptr, false},
    {"CHOOSEROWS", {2, 254}, chooserows, nullptr, false},
    {"EXPAND", {2, 4}, expand, nullptr, false},
    {"TOCOL", {1, 3}, tocol, nullptr, false},
    {"TOROW", {1, 3}, torow, nullptr, false},
    {"WRAPROWS", {2, 3}, wraprows, nullptr, false},
    {"WRAPCOLS", {2, 3}, wrapcols, nullptr, false},
};
}  // namespace

// Registers the rows in table order. They have static storage, so a reference to one stays valid
// after this returns.
void register_(FunctionRegistry& r) {
  for (const Builtin& row : kTable) r.register_(row);
}

}  // namespace engine_formula::functions::array
