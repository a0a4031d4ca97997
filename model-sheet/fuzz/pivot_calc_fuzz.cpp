// Fuzz target of calculated pivot formulas: any text compiled against a few
// field names. Compiling never crashes; a text that compiles resolves every
// name it collected, placeholders and all, and evaluates to a value with any
// operands; compiling it again gives the same names and tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "model_sheet/pivot/compute/calc.h"

namespace {

namespace pv = model_sheet::pivot;
using engine_formula::Value;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const std::vector<std::string> names = {"Sales", "cost", "E5", "Unit Price", "it's", "2020", "a.b", "SUM"};
  auto formula = pv::calc::compile(text, names);
  auto compiled = pv::compute::compile_against(text, names);
  check(formula.has_value() == compiled.has_value());
  if (!formula) return 0;
  check(compiled->positions.size() == formula->names.size());
  for (const auto& at : compiled->positions) check(at.has_value() && *at < names.size());
  auto again = pv::calc::compile(text, names);
  check(again && again->names == formula->names && again->expr == formula->expr);
  const Value operands[] = {Value::number(2.5), Value(), Value::from_text("x"),
                            Value::from_error(engine_formula::ErrorKind::NA), Value::from_bool(true)};
  std::uint32_t asked = 0;
  const Value v = pv::calc::eval(*formula, [&](std::uint32_t i) {
    check(i == asked++);
    return operands[i % std::size(operands)];
  });
  check(asked == formula->names.size());
  check(!v.is_array());
  return 0;
}
