// The math functions in registration order, one row per function. A name
// still in a comment has no row yet: its row goes in that place, so the order
// never changes. Each source file declares its functions in a header beside it.
#include "engine_formula/functions/families.h"
#include "engine_formula/functions/registry.h"
#include "aggregates.h"
#include "combinatorics.h"
#include "conditional.h"
#include "matrix.h"
#include "powers.h"
#include "products.h"
#include "random.h"
#include "rounding.h"
#include "subtotal.h"

namespace engine_formula::functions::math {

namespace {
// Binds each worksheet name to the number of arguments it accepts and to the C++ function that
// computes it. register_ feeds the rows to a registry in this order, and is_builtin checks a
// function against the same rows. Plain rows give name, arity and function by position; rows that
// set a flag name their members, as the random functions do for is_volatile and AGGREGATE and
// SUBTOTAL for reads_row_visibility. The upper limit follows the argument pattern: SUMIFS takes
// one range plus pairs, up to 1 + 2 * 127 = 255, while COUNTIFS takes pairs alone and stops at
// 254. Names such as sqrt or floor mean this namespace's functions, which hide the C library's.
constexpr Builtin kTable[] = {
    {.name = "AGGREGATE", .arity = {3, 255}, .call = aggregate, .reads_row_visibility = true},
    {"MMULT", {2, 2}, mmult},
    {"MINVERSE", {1, 1}, minverse},
    {"MDETERM", {1, 1}, mdeterm},
    {"MUNIT", {1, 1}, munit},
    {"SUM", {1, 255}, sum},
    {"AVERAGE", {1, 255}, average},
    {"MIN", {1, 255}, min},
    {"MAX", {1, 255}, max},
    {"COUNT", {1, 255}, count},
    {"COUNTA", {1, 255}, counta},
    {"ROUND", {2, 2}, round},
    {"ROUNDUP", {2, 2}, roundup},
    {"ROUNDDOWN", {2, 2}, rounddown},
    {"INT", {1, 1}, int_},
    {"MOD", {2, 2}, mod},
    {"ABS", {1, 1}, abs},
    {"SQRT", {1, 1}, sqrt},
    {"POWER", {2, 2}, power},
    {"PI", {0, 0}, pi},
    {"PRODUCT", {1, 255}, product},
    {"SUMIF", {2, 3}, sumif},
    {"COUNTIF", {2, 2}, countif},
    {"SUMPRODUCT", {1, 255}, sumproduct},
    {"CEILING", {2, 2}, ceiling},
    {"TRUNC", {1, 2}, trunc},
    {"CEILING.MATH", {1, 3}, ceiling_math},
    {"FLOOR.MATH", {1, 3}, floor_math},
    {"FLOOR", {2, 2}, floor},
    {"MROUND", {2, 2}, mround},
    {"EXP", {1, 1}, exp},
    {"LN", {1, 1}, ln},
    {"LOG10", {1, 1}, log10},
    {"LOG", {1, 2}, log},
    {"SIGN", {1, 1}, sign},
    {.name = "RAND", .arity = {0, 0}, .call = rand_, .is_volatile = true},
    {.name = "RANDBETWEEN", .arity = {2, 2}, .call = randbetween, .is_volatile = true},
    {"SUMSQ", {1, 255}, sumsq},
    {"SQRTPI", {1, 1}, sqrtpi},
    {"FACT", {1, 1}, fact},
    {"FACTDOUBLE", {1, 1}, factdouble},
    {"COMBIN", {2, 2}, combin},
    {"PERMUT", {2, 2}, permut},
    {"GCD", {1, 255}, gcd},
    {"LCM", {1, 255}, lcm},
    {"QUOTIENT", {2, 2}, quotient},
    {"EVEN", {1, 1}, even},
    {"ODD", {1, 1}, odd},
    {"SIN", {1, 1}, sin},
    {"COS", {1, 1}, cos},
    {"TAN", {1, 1}, tan},
    {"ASIN", {1, 1}, asin},
    {"ACOS", {1, 1}, acos},
    {"ATAN", {1, 1}, atan},
    {"ATAN2", {2, 2}, atan2},
    {"SINH", {1, 1}, sinh},
    {"COSH", {1, 1}, cosh},
    {"TANH", {1, 1}, tanh},
    {"DEGREES", {1, 1}, degrees},
    {"RADIANS", {1, 1}, radians},
    {"SUMX2MY2", {2, 2}, sumx2my2},
    {.name = "SUBTOTAL", .arity = {2, 255}, .call = subtotal, .reads_row_visibility = true},
    {"SUMX2PY2", {2, 2}, sumx2py2},
    {"SUMXMY2", {2, 2}, sumxmy2},
    {"COUNTBLANK", {1, 1}, countblank},
    {"SUMIFS", {3, 255}, sumifs},
    {"COUNTIFS", {2, 254}, countifs},
    {"AVERAGEIFS", {3, 255}, averageifs},
    {"AVERAGEIF", {2, 3}, averageif},
    {"MAXIFS", {3, 255}, maxifs},
    {"MINIFS", {3, 255}, minifs},
};
}  // namespace

// Passes on only this family's rows, so a name from another family is not looked for here.
bool is_builtin(const Function* f, std::string_view name) noexcept {
  return is_table_row(f, kTable, name);
}

// The rows are handed over by reference to a table with static storage, so their addresses stay
// good for the whole run of the program.
void register_(FunctionRegistry& r) {
  for (const Builtin& row : kTable) r.register_(row);
}

}  // namespace engine_formula::functions::math
