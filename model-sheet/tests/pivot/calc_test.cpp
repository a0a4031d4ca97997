// Formulas of calculated fields and items: the rewrite of names into
// placeholders (case, quotes, string literals, functions, number tokens),
// the resolution against a list of names, the failures, and evaluation
// (operands in order, empty as 0, arrays, the evaluation cell).
#include "model_sheet/pivot/compute/calc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace model_sheet::pivot {
namespace {

using engine_formula::ErrorKind;
using engine_formula::Value;

// The rewritten formula as the canonical text of its tree, with its names.
std::string rewritten(std::string_view text, const std::vector<std::string>& names) {
  auto f = calc::compile(text, names);
  if (!f) return "error: " + f.error();
  std::string out = f->expr.to_string() + " |";
  for (const std::string& n : f->names) out += " " + n;
  return out;
}

TEST(PivotCalc, CompileRewrites) {
  const std::vector<std::string> fields = {"sales", "Cost", "SUM", "E5", "Unit Price", "it's", "a.b", "Q1", "2020"};
  struct Case {
    const char* text;
    const char* expect;
  } cases[] = {
      {"Sales-cost", "_pf0-_pf1 | Sales cost"},
      {"=Sales-cost", "_pf0-_pf1 | Sales cost"},
      {"  =Sales-cost \xe3\x80\x80", "_pf0-_pf1 | Sales cost"},
      {"Sales+sales*SALES", "_pf0+_pf0*_pf0 | Sales"},
      // A word followed by "(" (spaces allowed) is a function.
      {"SUM(1,2)+SUM", "SUM(1,2)+_pf0 | SUM"},
      {"SUM  (sales)", "SUM(_pf0) | sales"},
      // Quoted names: spaces, doubled quotes, leading digits.
      {"'Unit Price'*2", "_pf0*2 | Unit Price"},
      {"'it''s'+'IT''S'", "_pf0+_pf0 | it's"},
      {"'2020'+2020", "_pf0+2020 | 2020"},
      {"'Nope'", "error: unknown name 'Nope'"},
      {"'unclosed", "error: unknown name 'unclosed'"},
      // An unknown word stays and is the parser's.
      {"Nope*2", "Nope*2 |"},
      // The exponent of a number token is never a name; the name alone is.
      {"1E5+E5", "100000+_pf0 | E5"},
      {"2e+5-E5", "200000-_pf0 | E5"},
      // Names inside string literals are not replaced; "" does not end one.
      {R"("sales"&sales)", R"("sales"&_pf0 | sales)"},
      {R"("a""sales"""&cost)", R"("a""sales"""&_pf0 | cost)"},
      // A word with a full stop is compared whole.
      {"a.b+a", "_pf0+a | a.b"},
      {"Q1*2", "_pf0*2 | Q1"},
      {"=", "error: empty formula at position 0"},
      {"", "error: empty formula at position 0"},
      {"sales+", "error: unexpected end of formula at position 5"},
  };
  for (const Case& c : cases) EXPECT_EQ(rewritten(c.text, fields), c.expect) << c.text;

  // Without names nothing is replaced, and any quoted name is unknown.
  EXPECT_EQ(rewritten("Q1*2", {}), "Q1*2 |");
  EXPECT_EQ(rewritten("'x'", {}), "error: unknown name 'x'");

  // The same formula with and without its "=".
  auto with = calc::compile("=sales*2", fields);
  auto without = calc::compile("sales*2", fields);
  ASSERT_TRUE(with && without);
  EXPECT_EQ(with->names, without->names);
  EXPECT_EQ(with->expr, without->expr);
}

TEST(PivotCalc, NestingBeyondTheParsersLimitFailsToCompile) {
  for (std::size_t depth : {300u, 100000u}) {
    const std::string text = std::string(depth, '(') + "sales" + std::string(depth, ')');
    auto f = calc::compile(text, std::vector<std::string>{"sales"});
    ASSERT_FALSE(f) << depth;
    EXPECT_TRUE(f.error().starts_with("formula is nested too deeply at position ")) << f.error();
    EXPECT_FALSE(compute::compile_against(text, std::vector<std::string>{"sales"}));
  }
}

TEST(PivotCalc, CompileAgainstResolvesPositions) {
  const std::vector<std::string> names = {"a", "B", "b", "c"};
  auto f = compute::compile_against("b+A+nope+'c'", names);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->formula.names, (std::vector<std::string>{"b", "A", "c"}));
  EXPECT_EQ(f->positions, (std::vector<std::optional<std::uint32_t>>{1, 0, 3}));
  EXPECT_FALSE(compute::compile_against("'zz'", names));
  EXPECT_FALSE(compute::compile_against("1+", names));
}

Value eval_with(std::string_view text, const std::vector<std::string>& names, const std::vector<Value>& operands,
                std::vector<std::uint32_t>* asked = nullptr) {
  auto f = calc::compile(text, names);
  EXPECT_TRUE(f) << text << ": " << f.error();
  if (!f) return Value();
  return calc::eval(*f, [&](std::uint32_t i) {
    if (asked) asked->push_back(i);
    return i < operands.size() ? operands[i] : Value();
  });
}

TEST(PivotCalc, Evaluation) {
  const std::vector<std::string> names = {"a", "b", "c"};
  struct Case {
    const char* text;
    std::vector<Value> operands;
    Value expect;
  } cases[] = {
      {"a/b", {Value::number(6), Value::number(4)}, Value::number(1.5)},
      // An empty operand is 0.
      {"a/b", {Value::number(6), Value()}, Value::from_error(ErrorKind::Div0)},
      {"a&b", {Value::from_text("x"), Value::from_bool(true)}, Value::from_text("xTRUE")},
      {"a+1", {Value::from_error(ErrorKind::NA)}, Value::from_error(ErrorKind::NA)},
      {"a+1", {Value::from_array(*engine_formula::Array::make(1, 2, {Value::number(1), Value::number(2)}))},
       Value::from_error(ErrorKind::Value)},
      // An array result shows its first element.
      {"{7,8,9}", {}, Value::number(7)},
      // Unknown names and empty cells.
      {"nope*2", {}, Value::from_error(ErrorKind::Name)},
      {"Q1+1", {}, Value::number(1)},
      {"ROW()+COLUMN()", {}, Value::number(2)},
      {"IF(a>1,\"big\",\"small\")", {Value::number(3)}, Value::from_text("big")},
  };
  for (const Case& c : cases) EXPECT_EQ(eval_with(c.text, names, c.operands), c.expect) << c.text;

  // Every name is asked for once, in position order, even when evaluation
  // would not reach it.
  std::vector<std::uint32_t> asked;
  EXPECT_EQ(eval_with("IF(TRUE,c,b+a+c)", names, {Value::number(1), Value::number(2), Value::number(3)}, &asked),
            Value::number(1));
  EXPECT_EQ(asked, (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(PivotCalc, NamesProvider) {
  std::unordered_map<std::string, engine_formula::Expr> table;
  table.emplace("_pf0", engine_formula::Expr::number(5));
  const calc::Names names(std::move(table));
  const engine_formula::SheetId sheet{0};
  ASSERT_NE(names.defined_name("_PF0", sheet), nullptr);
  EXPECT_EQ(*names.defined_name("_pf0", sheet), engine_formula::Expr::number(5));
  EXPECT_EQ(names.defined_name("_pf1", sheet), nullptr);
  EXPECT_FALSE(names.sheet_id("Sheet1"));
  EXPECT_TRUE(names.value(engine_formula::CellCoord{sheet, 3, 4}).is_empty());
  EXPECT_FALSE(names.used_range(sheet));
  EXPECT_FALSE(names.row_hidden(sheet, 0));
  EXPECT_FALSE(names.is_subtotal_cell(engine_formula::CellCoord{sheet, 0, 0}));
  EXPECT_FALSE(names.spill_extent(engine_formula::CellCoord{sheet, 0, 0}));
  EXPECT_FALSE(names.sheet_span(std::nullopt, "Sheet1"));
  EXPECT_FALSE(names.pivot_data(engine_formula::CellCoord{sheet, 0, 0}, "Sum of x", {}));
  // One registry for every evaluation.
  EXPECT_EQ(&calc::functions(), &calc::functions());
  EXPECT_NE(calc::functions().get("SUM"), nullptr);
}

}  // namespace
}  // namespace model_sheet::pivot
