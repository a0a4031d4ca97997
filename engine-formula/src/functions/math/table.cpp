// The math functions in registration order, one row per function. A name
// still in a comment has no row yet: its row goes in that place, so the order
// never changes. Each source file declares its functions in a header beside it.
#include "engine_formula/functions/families.h"
#include "engine_formula/functions/registry.h"
#include "aggregates.h"

namespace engine_formula::functions::math {

namespace {
constexpr Builtin kTable[] = {
    // AGGREGATE
    // MMULT
    // MINVERSE
    // MDETERM
    // MUNIT
    {"SUM", {1, 255}, sum},
    {"AVERAGE", {1, 255}, average},
    {"MIN", {1, 255}, min},
    {"MAX", {1, 255}, max},
    {"COUNT", {1, 255}, count},
    {"COUNTA", {1, 255}, counta},
    // ROUND
    // ROUNDUP
    // ROUNDDOWN
    // INT
    // MOD
    // ABS
    // SQRT
    // POWER
    // PI
    {"PRODUCT", {1, 255}, product},
    // SUMIF
    // COUNTIF
    // SUMPRODUCT
    // CEILING
    // TRUNC
    // CEILING.MATH
    // FLOOR.MATH
    // FLOOR
    // MROUND
    // EXP
    // LN
    // LOG10
    // LOG
    // SIGN
    // RAND
    // RANDBETWEEN
    {"SUMSQ", {1, 255}, sumsq},
    // SQRTPI
    // FACT
    // FACTDOUBLE
    // COMBIN
    // PERMUT
    // GCD
    // LCM
    // QUOTIENT
    // EVEN
    // ODD
    // SIN
    // COS
    // TAN
    // ASIN
    // ACOS
    // ATAN
    // ATAN2
    // SINH
    // COSH
    // TANH
    // DEGREES
    // RADIANS
    // SUMX2MY2
    // SUBTOTAL
    // SUMX2PY2
    // SUMXMY2
    {"COUNTBLANK", {1, 1}, countblank},
    // SUMIFS
    // COUNTIFS
    // AVERAGEIFS
    // AVERAGEIF
    // MAXIFS
    // MINIFS
};
}  // namespace

void register_(FunctionRegistry& r) {
  for (const Builtin& row : kTable) r.register_(row);
}

}  // namespace engine_formula::functions::math
