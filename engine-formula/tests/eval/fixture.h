// A tiny in-memory workbook for evaluator and function tests: cells, sheet
// names, defined names, spills and a registry with a few test functions.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine_formula/eval/evaluator.h"
#include "engine_formula/eval/provider.h"
#include "engine_formula/functions/helpers.h"
#include "engine_formula/functions/registry.h"
#include "engine_formula/parser/parser.h"
#include "engine_formula/value/text.h"
#include "eval/value_print.h"

namespace engine_formula::testing {

// Gives evaluator tests a workbook held in plain maps and a registry of a few simple functions. A
// test fills it through set, define and the public spills map, and the evaluator then reads it
// back through the const CellProvider overrides. A SheetId is an index into sheets, so the order
// of that vector decides both which sheet an id means and what a span covers. Values come back
// just as they were stored, since nothing here recalculates. The test functions report a failed
// argument by returning an error value.
class MapProvider : public CellProvider {
 public:
  std::vector<std::string> sheets{"Sheet1", "Sheet2", "Sheet3"};
  std::map<CellCoord, Value> cells;
  std::map<std::string, Expr> names;  // workbook scope, exact case
  std::map<CellCoord, Extent> spills;

  void set(const CellCoord& c, Value v) { cells[c] = std::move(v); }
  void set(std::uint32_t row, std::uint32_t col, Value v) { set(CellCoord{SheetId{0}, row, col}, std::move(v)); }
  void define(const std::string& name, std::string_view formula) {
    // Text that does not parse leaves names untouched, so an earlier definition of the same name
    // stays in force.
    auto e = parser::parse(formula);
    if (e) names.insert_or_assign(name, std::move(*e));
  }

  std::optional<SheetId> sheet_id(std::string_view name) const override {
    for (std::uint32_t i = 0; i < sheets.size(); ++i) {
      if (value::name_eq(sheets[i], name)) return SheetId{i};
    }
    return std::nullopt;
  }
  const Value& value(const CellCoord& c) const override {
    // The result is a reference, so the value for an absent cell must outlive the call.
    static const Value kEmpty;
    auto it = cells.find(c);
    return it == cells.end() ? kEmpty : it->second;
  }
  std::optional<UsedRange> used_range(SheetId s) const override {
    std::optional<UsedRange> u;
    // Cells at (2,0) and (0,3) give last row 2 and last column 3, although (2,3) itself is not
    // stored. A stored empty value counts too.
    for (const auto& [c, v] : cells) {
      if (c.sheet != s) continue;
      if (!u) u = UsedRange{0, 0};
      u->last_row = std::max(u->last_row, c.row);
      u->last_col = std::max(u->last_col, c.col);
    }
    return u;
  }
  std::optional<Extent> spill_extent(const CellCoord& c) const override {
    auto it = spills.find(c);
    if (it == spills.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::vector<std::string>> sheet_span(std::optional<std::string_view> first,
                                                     std::string_view last) const override {
    if (!first) return std::nullopt;
    auto a = sheet_id(*first), b = sheet_id(last);
    if (!a || !b) return std::nullopt;
    std::vector<std::string> out;
    // Taking min and max lets a span be written backwards: Sheet3 to Sheet1 still lists Sheet1,
    // Sheet2, Sheet3.
    for (std::uint32_t i = std::min(a->id, b->id); i <= std::max(a->id, b->id); ++i) out.push_back(sheets[i]);
    return out;
  }
  const Expr* defined_name(std::string_view name, SheetId) const override {
    // Keys keep their exact case, so a map lookup could miss a name that name_eq accepts; hence
    // the scan. The pointer stays valid while other names are added, because map nodes do not
    // move.
    for (const auto& [n, e] : names) {
      if (value::name_eq(n, name)) return &e;
    }
    return nullptr;
  }
  std::optional<CellCoord> next_stored(const RangeRef& r, const CellCoord& from) const override {
    // The search includes from itself, so a caller that walks a range must step past the last hit.
    // Stopping at the first other sheet relies on coordinates ordering by sheet first.
    for (auto it = cells.lower_bound(from); it != cells.end() && it->first.sheet == r.sheet; ++it) {
      if (r.contains(it->first)) return it->first;
    }
    return std::nullopt;
  }
};

inline Value sum_fn(Args args, const CallContext& ctx) {
  Aggregator agg(args, ctx);
  double total = 0;
  while (auto v = agg.next()) {
    if (const ErrorKind* e = v->if_error()) return Value::from_error(*e);
    // The dereference relies on the aggregator yielding nothing but numbers and errors.
    total += *v->if_number();
  }
  return Value::number(total);
}
inline Value abs_fn(Args args, const CallContext& ctx) {
  auto n = ctx.number(args[0]);
  if (!n) return Value::from_error(n.error());
  return Value::number(*n < 0 ? -*n : *n);
}
inline Value if_fn(Args args, const CallContext& ctx) {
  auto c = ctx.bool_(args[0]);
  if (!c) return Value::from_error(c.error());
  // A missing branch yields the condition itself: IF(TRUE) is TRUE and IF(FALSE,1) is FALSE.
  if (*c) return args.size() > 1 ? ctx.result_value(args[1]) : Value::from_bool(true);
  return args.size() > 2 ? ctx.result_value(args[2]) : Value::from_bool(false);
}
inline Value square_fn(Args, const CallContext&) {  // a 2 x 2 array
  return Value::from_array(*Array::make(2, 2, {Value::number(1), Value::number(2), Value::number(3), Value::number(4)}));
}
inline Value first_arg_fn(Args args, const CallContext& ctx) { return ctx.result_value(args[0]); }
inline Value count_args_fn(Args args, const CallContext&) { return Value::number(double(args.size())); }

// The braces hold the least and greatest argument counts; nullopt means no upper limit.
inline const Builtin kTestFunctions[] = {
    {"SUM", {1, 255}, sum_fn},
    {"ABS", {1, 1}, abs_fn},
    {"IF", {1, 3}, if_fn},
    {"SQUARE", {0, 0}, square_fn},
    {"NARGS", {0, std::nullopt}, count_args_fn},
    {"INDEX", {1, 3}, first_arg_fn},  // lifted at positions 1 and 2
};

inline FunctionRegistry test_registry() {
  FunctionRegistry r;
  for (const Builtin& b : kTestFunctions) r.register_(b);
  return r;
}

inline double fixed_clock() { return 45000.5; }

}  // namespace engine_formula::testing
