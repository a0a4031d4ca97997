// The financial functions in registration order, one row per function.
#include "engine_formula/functions/families.h"
#include "engine_formula/functions/registry.h"
#include "functions.h"

namespace engine_formula::functions::financial {

namespace {
constexpr Builtin kTable[] = {
    {"PMT", {3, 5}, pmt},
    {"IPMT", {4, 6}, ipmt},
    {"PPMT", {4, 6}, ppmt},
    {"FV", {3, 5}, fv},
    {"PV", {3, 5}, pv},
    {"NPV", {2, 255}, npv},
    {"IRR", {1, 2}, irr},
    {"RATE", {3, 6}, rate},
    {"NPER", {3, 5}, nper},
    {"SLN", {3, 3}, sln},
    {"SYD", {4, 4}, syd},
    {"DB", {4, 5}, db},
    {"DDB", {4, 5}, ddb},
    {"EFFECT", {2, 2}, effect},
    {"NOMINAL", {2, 2}, nominal},
    {"MIRR", {3, 3}, mirr},
};
}  // namespace

void register_(FunctionRegistry& r) {
  for (const Builtin& row : kTable) r.register_(row);
}

}  // namespace engine_formula::functions::financial
