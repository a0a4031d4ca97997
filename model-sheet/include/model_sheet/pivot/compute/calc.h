// Formulas of calculated fields and calculated items: the text compiled to a
// tree in which every field or item name stands as a placeholder name, the
// names resolved against a list of names, and the evaluation of a tree once
// the computation supplies a value for each name.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine_formula/ast/expr.h"
#include "engine_formula/eval/provider.h"
#include "engine_formula/functions/registry.h"
#include "engine_formula/value/value.h"

namespace model_sheet::pivot {

namespace calc {

// One formula text, compiled. The name at position i of `names` stands in
// `expr` as the defined name "_pf{i}".
struct Formula {
  // In the order of first use, spelled as first written (quotes undone);
  // spellings that differ only in ASCII case are one name.
  std::vector<std::string> names;
  engine_formula::Expr expr;
};

// Compiles `text` (with or without one leading "="): names of `names` that
// stand unquoted outside string literals and are not followed by "(", and
// every single-quoted name, become placeholders; the rewritten text is then
// parsed. Fails with "unknown name '{}'" for a quoted name that is not in
// `names`, or with the parser's "{message} at position {position}" (counted
// in the rewritten text), e.g. for an empty text or one nested too deeply.
[[nodiscard]] std::expected<Formula, std::string> compile(std::string_view text,
                                                          std::span<const std::string> names);

// The value of name i for one evaluation.
using Operand = std::function<engine_formula::Value(std::uint32_t)>;

// Evaluates `formula`, asking `operand` once for every name in position order
// before evaluation starts. An empty operand counts as 0 and an array operand
// as "#VALUE!"; an array result gives its top-left element. References read
// empty cells, and every worksheet function is available.
engine_formula::Value eval(const Formula& formula, const Operand& operand);

// The process-wide registry of the built-in worksheet functions, built once on
// first use (a second thread waits for the first) and never changed.
const engine_formula::FunctionRegistry& functions();

// The cell provider of one evaluation: the placeholder names (looked up after
// full lower-casing) are its only defined names; everything else is empty or
// unknown.
class Names final : public engine_formula::CellProvider {
 public:
  explicit Names(std::unordered_map<std::string, engine_formula::Expr> table) : table_(std::move(table)) {}

  std::optional<engine_formula::SheetId> sheet_id(std::string_view name) const override;
  const engine_formula::Value& value(const engine_formula::CellCoord& cell) const override;
  std::optional<engine_formula::UsedRange> used_range(engine_formula::SheetId sheet) const override;
  std::optional<engine_formula::RowHidden> row_hidden(engine_formula::SheetId sheet,
                                                      std::uint32_t row) const override;
  bool is_subtotal_cell(const engine_formula::CellCoord& cell) const override;
  std::optional<engine_formula::Extent> spill_extent(const engine_formula::CellCoord& anchor) const override;
  std::optional<std::vector<std::string>> sheet_span(std::optional<std::string_view> first,
                                                     std::string_view last) const override;
  const engine_formula::Expr* defined_name(std::string_view name, engine_formula::SheetId sheet) const override;
  std::optional<std::expected<engine_formula::RangeRef, engine_formula::ErrorKind>> structured_ref(
      const engine_formula::StructRef& ref, const engine_formula::CellCoord& formula_cell) const override;
  std::optional<engine_formula::Value> pivot_data(const engine_formula::CellCoord& cell,
                                                  std::string_view data_field,
                                                  std::span<const engine_formula::PivotPair> pairs) const override;

 private:
  std::unordered_map<std::string, engine_formula::Expr> table_;
};

}  // namespace calc

namespace compute {

// A compiled formula with each of its names resolved: positions[i] is the
// position in the list compiled against of the first entry equal to name i
// (ASCII letters without regard to case), or none.
struct CompiledFormula {
  calc::Formula formula;
  std::vector<std::optional<std::uint32_t>> positions;
};

// calc::compile against `names`, resolved; none when the text does not
// compile (the error text is dropped).
std::optional<CompiledFormula> compile_against(std::string_view text, std::span<const std::string> names);

}  // namespace compute

}  // namespace model_sheet::pivot
