// The text functions in registration order, one row per function.
#include "engine_formula/functions/families.h"
#include "engine_formula/functions/registry.h"
#include "text.h"

namespace engine_formula::functions::text {

namespace {
constexpr Builtin kTable[] = {
    {"CONCAT", {1, 255}, concat},
    {"CONCATENATE", {1, 255}, concatenate},
    {"EXACT", {2, 2}, exact},
    {"FIND", {2, 3}, find},
    {"LEFT", {1, 2}, left},
    {"LEN", {1, 1}, len},
    {"LOWER", {1, 1}, lower},
    {"MID", {3, 3}, mid},
    {"RIGHT", {1, 2}, right},
    {"SUBSTITUTE", {3, 4}, substitute},
    {"TEXT", {2, 2}, text_},
    {"TRIM", {1, 1}, trim},
    {"UPPER", {1, 1}, upper},
    {"VALUE", {1, 1}, value_},
    {"SEARCH", {2, 3}, search},
    {"REPLACE", {4, 4}, replace},
    {"REPT", {2, 2}, rept},
    {"PROPER", {1, 1}, proper},
    {"CHAR", {1, 1}, char_},
    {"CODE", {1, 1}, code},
    {"UNICODE", {1, 1}, unicode},
    {"UNICHAR", {1, 1}, unichar},
    {"CLEAN", {1, 1}, clean},
    {"NUMBERVALUE", {1, 3}, numbervalue},
    {"FIXED", {1, 3}, fixed},
    {"TEXTJOIN", {3, 255}, textjoin},
};
}  // namespace

void register_(FunctionRegistry& r) {
  for (const Builtin& row : kTable) r.register_(row);
}

}  // namespace engine_formula::functions::text
