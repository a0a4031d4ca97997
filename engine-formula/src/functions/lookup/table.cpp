// The lookup functions in registration order, one row per function: name,
// arity, call, call_ref, is_volatile.
#include "engine_formula/functions/families.h"
#include "engine_formula/functions/registry.h"
#include "lookup.h"

namespace engine_formula::functions::lookup {

namespace {
constexpr Builtin kTable[] = {
    {"AREAS", {1, 1}, areas},
    {"CHOOSE", {2, std::nullopt}, choose, choose_ref},
    {"COLUMN", {0, 1}, column},
    {"HLOOKUP", {3, 4}, hlookup},
    {"INDEX", {2, 4}, index, index_ref},
    {"MATCH", {2, 3}, match},
    {"ROW", {0, 1}, row},
    {"VLOOKUP", {3, 4}, vlookup},
    {"ROWS", {1, 1}, rows},
    {"COLUMNS", {1, 1}, columns},
    {"LOOKUP", {2, 3}, lookup},
    {"XMATCH", {2, 4}, xmatch_},
    {"XLOOKUP", {3, 6}, xlookup, xlookup_ref},
    {"INDIRECT", {1, 2}, indirect_, indirect_ref, true},
    {"OFFSET", {3, 5}, offset_, offset_ref, true},
    {"ADDRESS", {2, 5}, address_},
    {"TRANSPOSE", {1, 1}, transpose},
    {"HYPERLINK", {1, 2}, hyperlink},
    {"GETPIVOTDATA", {2, 254}, getpivotdata, nullptr, true},
};
}  // namespace

bool is_builtin(const Function* f, std::string_view name) noexcept {
  return is_table_row(f, kTable, name);
}

void register_(FunctionRegistry& r) {
  for (const Builtin& row : kTable) r.register_(row);
}

}  // namespace engine_formula::functions::lookup
