// The nine functions of the LAMBDA family that the built-in set registers
// after the families. Their bodies are placeholders that give "#NAME?" (as an
// unknown function would) until the LET/LAMBDA scope machinery fills them.
#include <array>

#include "engine_formula/functions/families.h"
#include "engine_formula/functions/registry.h"

namespace engine_formula::functions::lambda {

namespace {

Value not_available(Args, const CallContext&) { return Value::from_error(ErrorKind::Name); }

constexpr std::array<Builtin, 9> kTable{{
    {"LET", {3, 253}, not_available},
    {"LAMBDA", {1, 254}, not_available},
    {"ISOMITTED", {1, 1}, not_available},
    {"MAP", {2, 254}, not_available},
    {"REDUCE", {3, 3}, not_available},
    {"SCAN", {3, 3}, not_available},
    {"BYROW", {2, 2}, not_available},
    {"BYCOL", {2, 2}, not_available},
    {"MAKEARRAY", {3, 3}, not_available},
}};

}  // namespace

void register_(FunctionRegistry& r) {
  for (const Builtin& row : kTable) r.register_(row);
}

}  // namespace engine_formula::functions::lambda
