// Formula auditing: the steps of Evaluate Formula for the known shapes and
// for trees deeper than the parser's limit, the value texts and constants,
// and the records' JSON forms.
#include "calc_core/tools/audit.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/json.h"
#include "codec/json/testing.h"
#include "engine_formula/parser/parser.h"

namespace calc_core::audit {
namespace {

namespace ef = engine_formula;
using codec::json::testing::read_as;
using ef::Value;

// The steps of a formula as their canonical texts, and their paths.
struct Shown {
  // The two lists run in parallel: texts[i] and paths[i] belong to the same step.
  std::vector<std::string> texts;
  std::vector<std::vector<std::uint32_t>> paths;
};

Shown steps_of(const ef::Expr& e) {
  std::vector<std::uint32_t> path;
  std::vector<Step> steps;
  // The walk uses path as its working stack and must leave it as it found it; an index left behind
  // would be put before the paths of a later walk. The steps point into e, so their texts are
  // taken here while e is alive.
  collect_steps(e, nullptr, path, steps);
  EXPECT_TRUE(path.empty());
  Shown out;
  for (const Step& s : steps) {
    out.texts.push_back(s.expr->to_string());
    out.paths.push_back(s.path);
  }
  return out;
}

TEST(CollectSteps, InTheOrderOfEvaluation) {
  struct Case {
    const char* formula;
    std::vector<std::string> steps;
  };
  // Operands come before the operation that uses them, from left to right, and the whole formula
  // comes last. Plain constants give no step, though 10% does, being an operation. A range handed
  // to a function or to @ is no step, but a call inside it is, as INDEX in A1:INDEX(B:B,2) shows.
  // LET stays one step, since x has no value outside it. Brackets add no step and are missing from
  // the text.
  const Case cases[] = {
      {"=A1+B1*2", {"A1", "B1", "B1*2", "A1+B1*2"}},
      {"=SUM(A1:A3)+1", {"SUM(A1:A3)", "SUM(A1:A3)+1"}},
      {"=-A1", {"A1", "-A1"}},
      {"=@A1:A3", {"@A1:A3"}},
      {"=LET(x,1,x+1)", {"LET(x,1,x+1)"}},
      {"=TODAY()+1", {"TODAY()", "TODAY()+1"}},
      {"=5", {}},
      {"=A1", {"A1"}},
      {"=Total*2", {"Total", "Total*2"}},
      {"=A1:B2 B1:C3", {"A1:B2 B1:C3"}},
      {"=SUM(A1:INDEX(B:B,2))", {"INDEX(B:B,2)", "SUM(A1:INDEX(B:B,2))"}},
      {"=(A1:INDEX(B:B,2))", {"INDEX(B:B,2)", "A1:INDEX(B:B,2)"}},
      {"=A1#", {"A1#"}},
      {"=IF(A1>0,{1,2},\"x\")", {"A1", "A1>0", "IF(A1>0,{1,2},\"x\")"}},
      {"=10%", {"10%"}},
  };
  for (const Case& c : cases) {
    auto e = ef::parser::parse(c.formula);
    ASSERT_TRUE(e.has_value()) << c.formula;
    EXPECT_EQ(steps_of(*e).texts, c.steps) << c.formula;
  }
  auto e = ef::parser::parse("=A1+B1*2");
  ASSERT_TRUE(e.has_value());
  // A path lists child positions from the root down. In A1+B1*2 the product is child 1 of the sum
  // and B1 is child 0 of the product, hence {1, 0}; the root's own path is empty.
  EXPECT_EQ(steps_of(*e).paths, (std::vector<std::vector<std::uint32_t>>{{0}, {1, 0}, {1}, {}}));
}

// A chain as long as a file may hold is walked only down to the parser's
// nesting limit; the part below is one step.
TEST(CollectSteps, DeepTreesAreCutAtTheNestingLimit) {
  // Addition groups to the left, so 100000 terms make a tree about as deep as the chain is long,
  // which the parser still accepts.
  std::string text = "=";
  for (int i = 0; i < 100000; ++i) text += "A1+";
  text += "1";
  auto chain = ef::parser::parse(text);
  ASSERT_TRUE(chain.has_value());
  // This chain is built by hand, without the parser. Each round moves the tree so far into its new
  // parent.
  ef::Expr negations = ef::Expr::number(1);
  for (int i = 0; i < 100000; ++i) negations = ef::Expr::unary(ef::UnaryOp::Neg, std::move(negations));
  // Pointers to the trees themselves are needed, because the last step is compared with the root
  // by address.
  for (const ef::Expr* e : {&*chain, &negations}) {
    std::vector<std::uint32_t> path;
    std::vector<Step> steps;
    collect_steps(*e, nullptr, path, steps);
    ASSERT_FALSE(steps.empty());
    std::size_t longest = 0;
    for (const Step& s : steps) longest = std::max(longest, s.path.size());
    // Equality checks both sides: the walk goes no deeper than the limit and does not stop short
    // of it.
    EXPECT_EQ(longest, ef::parser::kMaxNesting);
    EXPECT_EQ(steps.back().expr, e);
    // Path lengths run from 0 to the limit, and each may give two steps: the node on the chain and
    // the cell beside it. That makes 2 * (limit + 1).
    EXPECT_LE(steps.size(), 2 * ef::parser::kMaxNesting + 2);
  }
}

Value array_of(std::size_t rows, std::size_t cols, std::vector<Value> data) {
  return Value::from_array(*ef::Array::make(rows, cols, std::move(data)));
}

TEST(ValueText, AndTheConstantThatStandsForIt) {
  struct Case {
    const char* desc;
    Value value;
    std::string text;
    std::string expr;
  };
  // Text and constant agree in every row. An empty value reads as 0, also inside an array, and
  // quotes within a text are doubled as a formula needs them, unlike in the Name Manager's
  // preview.
  const Case cases[] = {
      {"empty", Value(), "0", "0"},
      {"number", Value::number(2.5), "2.5", "2.5"},
      {"negative", Value::number(-3), "-3", "-3"},
      {"boolean", Value::from_bool(false), "FALSE", "FALSE"},
      {"error", Value::from_error(ef::ErrorKind::NA), "#N/A", "#N/A"},
      {"text", Value::from_text("ab\"c"), "\"ab\"\"c\"", "\"ab\"\"c\""},
      {"2x2", array_of(2, 2, {Value::number(1), Value::number(2), Value::number(3), Value::number(4)}), "{1,2;3,4}",
       "{1,2;3,4}"},
      {"mixed", array_of(1, 3, {Value(), Value::from_text("x"), Value::from_error(ef::ErrorKind::Div0)}),
       "{0,\"x\",#DIV/0!}", "{0,\"x\",#DIV/0!}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(value_text(c.value), c.text) << c.desc;
    EXPECT_EQ(value_expr(c.value).to_string(), c.expr) << c.desc;
  }
}

TEST(ValueText, LargeArraysStopAfterAThousandElements) {
  auto column = ef::Array::filled(1048576, 1, Value::number(7));
  ASSERT_TRUE(column.has_value());
  const std::string text = value_text(Value::from_array(std::move(*column)));
  std::string want = "{7";
  // Starts at 1 because the opening "{7" already holds the first element. The array is a single
  // column, so semicolons separate the elements.
  for (std::size_t i = 1; i < kValueTextElements; ++i) want += ";7";
  want += "\u2026}";
  EXPECT_EQ(text, want);
  // An array of exactly the limit is shown whole; the ellipsis appears only when something was
  // left out.
  auto exact = ef::Array::filled(1, kValueTextElements, Value::number(1));
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(value_text(Value::from_array(std::move(*exact))).find("\u2026"), std::string::npos);
}

TEST(AuditRecords, JsonForms) {
  // The unknown key x is dropped, while each of the three real members must be present.
  EXPECT_EQ(read_as<WatchCell>(R"({"sheet":1,"row":2,"col":3,"x":0})", true), R"({"sheet":1,"row":2,"col":3})");
  EXPECT_EQ(read_as<WatchCell>(R"({"row":2,"col":3})", true), "error: missing field `sheet`");
  EXPECT_EQ(read_as<WatchCell>(R"({"sheet":1,"col":3})", true), "error: missing field `row`");
  EXPECT_EQ(read_as<WatchCell>(R"({"sheet":1,"row":2})", true), "error: missing field `col`");
  EXPECT_EQ(read_as<WatchCell>(R"({"sheet":1,"row":2.5,"col":3})", true),
            "error: invalid type: floating point `2.5`, expected u32");
  EXPECT_EQ(read_as<ErrorRule>(R"("numberAsText")", true), R"("numberAsText")");
  EXPECT_EQ(read_as<ErrorRule>(R"("errors")", true),
            "error: unknown variant `errors`, expected one of `errorValue`, `inconsistentFormula`, `numberAsText`, "
            "`emptyCellRefs`, `unlockedFormula`");
  EXPECT_EQ(read_as<ErrorRule>(R"({"errorValue":null})", true), "error: invalid type: map, expected a string");

  EXPECT_EQ(*codec::json::write(ErrorIssue{1, 2, ErrorRule::InconsistentFormula, "=A1+1"}),
            R"({"row":1,"col":2,"rule":"inconsistentFormula","suggestion":"=A1+1"})");
  EXPECT_EQ(*codec::json::write(ErrorIssue{1, 2, ErrorRule::ErrorValue, std::nullopt}),
            R"({"row":1,"col":2,"rule":"errorValue"})");
  // start and end are offsets into the step's text with end exclusive: 1 to 3 in "=A1+1" is "A1",
  // and 1 to 4 in "=5+1" is "5+1". The second step has no rectangle, so its stepIn key is left out
  // instead of written as null.
  const Evaluation ev{"=A1+1", {EvalStep{"=A1+1", 1, 3, "5", SheetRect{0, 0, 0, 0, 0}}, EvalStep{"=5+1", 1, 4, "6", {}}},
                      "6"};
  EXPECT_EQ(*codec::json::write(ev),
            R"({"formula":"=A1+1","steps":[{"text":"=A1+1","start":1,"end":3,"value":"5","stepIn":{"sheet":0,)"
            R"("r0":0,"c0":0,"r1":0,"c1":0}},{"text":"=5+1","start":1,"end":4,"value":"6"}],"result":"6"})");
  EXPECT_EQ(*codec::json::write(WatchItem{ef::SheetId{4}, 0, 1, std::nullopt, std::nullopt, "3", std::nullopt}),
            R"({"sheet":4,"row":0,"col":1,"value":"3"})");
  // The raw string needs the delimiter x because the formula ends in a bracket followed by a
  // quote, which would otherwise close the literal early.
  EXPECT_EQ(*codec::json::write(WatchItem{ef::SheetId{4}, 0, 1, "Data", "Total", "3", "=SUM(A:A)"}),
            R"x({"sheet":4,"row":0,"col":1,"sheetName":"Data","name":"Total","value":"3","formula":"=SUM(A:A)"})x");
}

}  // namespace
}  // namespace calc_core::audit
