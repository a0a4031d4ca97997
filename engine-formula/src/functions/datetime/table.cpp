// The datetime functions in registration order, one row per function.
#include "engine_formula/functions/families.h"
#include "engine_formula/functions/registry.h"
#include "functions.h"

namespace engine_formula::functions::datetime {

namespace {
constexpr Builtin kTable[] = {
    {"TODAY", {0, 0}, today, nullptr, true},
    {"NOW", {0, 0}, now, nullptr, true},
    {"DATE", {3, 3}, date},
    {"YEAR", {1, 1}, year},
    {"MONTH", {1, 1}, month},
    {"DAY", {1, 1}, day},
    {"WEEKDAY", {1, 2}, weekday},
    {"DAYS", {2, 2}, days},
    {"DATEVALUE", {1, 1}, datevalue},
    {"TIMEVALUE", {1, 1}, timevalue},
    {"TIME", {3, 3}, time},
    {"HOUR", {1, 1}, hour},
    {"MINUTE", {1, 1}, minute},
    {"SECOND", {1, 1}, second},
    {"EDATE", {2, 2}, edate},
    {"EOMONTH", {2, 2}, eomonth},
    {"NETWORKDAYS", {2, 3}, networkdays},
    {"NETWORKDAYS.INTL", {2, 4}, networkdays_intl},
    {"WORKDAY", {2, 3}, workday},
    {"WORKDAY.INTL", {2, 4}, workday_intl},
    {"DATEDIF", {3, 3}, datedif},
    {"YEARFRAC", {2, 3}, yearfrac},
    {"WEEKNUM", {1, 2}, weeknum},
    {"ISOWEEKNUM", {1, 1}, isoweeknum},
};
}  // namespace

void register_(FunctionRegistry& r) {
  for (const Builtin& row : kTable) r.register_(row);
}

}  // namespace engine_formula::functions::datetime
