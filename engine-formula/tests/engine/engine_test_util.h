// Helpers shared by the engine tests: A1 text to cells, typed input that must
// succeed, formula texts, and value shorthands.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine_formula/engine/engine.h"
#include "engine_formula/functions/function.h"
#include "engine_formula/functions/registry.h"
#include "eval/value_print.h"

namespace engine_formula::test {

inline CellCoord at(std::string_view a1, SheetId sheet = SheetId{0}) {
  auto ref = CellRef::parse(a1);
  EXPECT_TRUE(ref.has_value()) << a1;
  if (!ref) return CellCoord{sheet, 0, 0};
  return CellCoord{sheet, ref->row, ref->col};
}

inline std::vector<CellCoord> cells(std::initializer_list<std::string_view> a1s) {
  std::vector<CellCoord> out;
  for (std::string_view a1 : a1s) out.push_back(at(a1));
  return out;
}

// Stores typed input and returns the recalculation report; a failure fails
// the test.
inline Recalc put(Engine& e, std::string_view a1, std::string_view text) {
  auto r = e.set_input(at(a1), text);
  EXPECT_TRUE(r.has_value()) << a1 << " <- " << text << ": " << (r ? "" : r.error().fmt());
  return r ? *r : Recalc{};
}

// The formula text stored at c, or "<none>" where there is no formula.
inline std::string text(const Engine& e, const CellCoord& c) {
  return std::string(e.formula_text(c).value_or("<none>"));
}

inline bool contains(const std::vector<CellCoord>& cells, const CellCoord& c) {
  return std::find(cells.begin(), cells.end(), c) != cells.end();
}

inline Value num(double x) { return Value::number(x); }
inline Value txt(std::string s) { return Value::from_text(std::move(s)); }
inline Value err(ErrorKind k) { return Value::from_error(k); }

// A registry of three small functions, so that engine tests do not depend on
// the worksheet-function families:
//   ID(x)          x as a scalar
//   TICK()         volatile: 1, 2, 3, ... on successive calls
//   VISIBLESUM(r)  reads row visibility: the numbers of r on visible rows
inline int& tick_counter() {
  static int n = 0;
  return n;
}
inline Value id_fn(Args args, const CallContext& ctx) { return ctx.scalar(args[0]); }
inline Value tick_fn(Args, const CallContext&) { return Value::number(++tick_counter()); }
inline Value visible_sum_fn(Args args, const CallContext& ctx) {
  const Operand op = ctx.eval(args[0]);
  const RangeRef* r = op.if_range();
  if (!r) return Value::from_error(ErrorKind::Value);
  double sum = 0;
  for (std::uint32_t row = r->r0; row <= r->r1; ++row) {
    if (ctx.provider().row_hidden(r->sheet, row)) continue;
    for (std::uint32_t col = r->c0; col <= r->c1; ++col) {
      if (const double* n = ctx.provider().value(CellCoord{r->sheet, row, col}).if_number()) sum += *n;
    }
  }
  return Value::number(sum);
}
inline constexpr Builtin kTestFunctions[] = {
    {"ID", {1, 1}, id_fn},
    {"TICK", {0, 0}, tick_fn, nullptr, true, false},
    {"VISIBLESUM", {1, 1}, visible_sum_fn, nullptr, false, true},
};
inline Engine test_engine() {
  FunctionRegistry registry;
  for (const Builtin& b : kTestFunctions) registry.register_(b);
  return Engine::with_registry(std::move(registry));
}

}  // namespace engine_formula::test

namespace engine_formula {
// Readable failure messages for cells (values print through value_print.h).
inline void PrintTo(const CellCoord& c, std::ostream* os) {
  *os << ast::col_to_letters(c.col) << (c.row + 1);
  if (c.sheet.id != 0) *os << "@" << c.sheet.id;
}
}  // namespace engine_formula
