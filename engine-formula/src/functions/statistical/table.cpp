// The statistical functions in registration order, one row per function;
// names that share a computation share its function.
#include "engine_formula/functions/families.h"
#include "engine_formula/functions/registry.h"
#include "statistical.h"

namespace engine_formula::functions::statistical {

namespace {
constexpr Builtin kTable[] = {
    {"MEDIAN", {1, 255}, median},
    {"MODE", {1, 255}, mode_sngl},
    {"MODE.SNGL", {1, 255}, mode_sngl},
    {"VAR", {1, 255}, var_s},
    {"VAR.S", {1, 255}, var_s},
    {"VAR.P", {1, 255}, var_p},
    {"VARP", {1, 255}, var_p},
    {"STDEV", {1, 255}, stdev_s},
    {"STDEV.S", {1, 255}, stdev_s},
    {"STDEV.P", {1, 255}, stdev_p},
    {"STDEVP", {1, 255}, stdev_p},
    {"LARGE", {2, 2}, large},
    {"SMALL", {2, 2}, small},
    {"RANK", {2, 3}, rank_eq},
    {"RANK.EQ", {2, 3}, rank_eq},
    {"RANK.AVG", {2, 3}, rank_avg},
    {"PERCENTILE", {2, 2}, percentile_inc},
    {"PERCENTILE.INC", {2, 2}, percentile_inc},
    {"PERCENTILE.EXC", {2, 2}, percentile_exc},
    {"QUARTILE", {2, 2}, quartile_inc},
    {"QUARTILE.INC", {2, 2}, quartile_inc},
    {"QUARTILE.EXC", {2, 2}, quartile_exc},
    {"PERCENTRANK", {2, 3}, percentrank_inc},
    {"PERCENTRANK.INC", {2, 3}, percentrank_inc},
    {"CORREL", {2, 2}, correl},
    {"COVAR", {2, 2}, covariance_p},
    {"COVARIANCE.P", {2, 2}, covariance_p},
    {"COVARIANCE.S", {2, 2}, covariance_s},
    {"SLOPE", {2, 2}, slope},
    {"INTERCEPT", {2, 2}, intercept},
    {"RSQ", {2, 2}, rsq},
    {"FORECAST", {3, 3}, forecast},
    {"FORECAST.LINEAR", {3, 3}, forecast},
    {"TREND", {1, 4}, trend},
    {"GEOMEAN", {1, 255}, geomean},
    {"HARMEAN", {1, 255}, harmean},
    {"DEVSQ", {1, 255}, devsq},
    {"AVEDEV", {1, 255}, avedev},
};
}  // namespace

void register_(FunctionRegistry& r) {
  for (const Builtin& row : kTable) r.register_(row);
}

}  // namespace engine_formula::functions::statistical
