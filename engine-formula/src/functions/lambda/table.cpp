// The nine functions of the LET/LAMBDA family, registered after the families
// in this order.
#include <array>

#include "engine_formula/functions/families.h"
#include "engine_formula/functions/registry.h"
#include "lambda.h"

namespace engine_formula::functions::lambda {

namespace {

constexpr std::array<Builtin, 9> kTable{{
    {"LET", {3, 253}, let_::let},
    {"LAMBDA", {1, 254}, let_::lambda},
    {"ISOMITTED", {1, 1}, let_::is_omitted},
    {"MAP", {2, 254}, helpers::map},
    {"REDUCE", {3, 3}, helpers::reduce},
    {"SCAN", {3, 3}, helpers::scan},
    {"BYROW", {2, 2}, helpers::by_row},
    {"BYCOL", {2, 2}, helpers::by_col},
    {"MAKEARRAY", {3, 3}, helpers::make_array},
}};

}  // namespace

void register_(FunctionRegistry& r) {
  for (const Builtin& row : kTable) r.register_(row);
}

}  // namespace engine_formula::functions::lambda
