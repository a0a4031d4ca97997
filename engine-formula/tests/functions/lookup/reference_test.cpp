// GETPIVOTDATA over stored pivot tables, INDIRECT across sheets, and the
// reference-text helpers of INDIRECT and ADDRESS as tables of cases.
#include <gtest/gtest.h>

#include <string>

#include "engine_formula/engine/engine.h"
#include "engine_formula/eval/evaluator.h"
#include "engine_formula/functions/lookup/reference.h"
#include "engine_formula/parser/parser.h"

namespace engine_formula {
namespace {

namespace indirect = functions::lookup::indirect;
namespace address = functions::lookup::address;

double fixed_clock() { return 45366.5; }

// The formula's result as if it stood in Z100.
Value eval_at(const Engine& e, std::string_view formula) {
  auto expr = parser::parse(formula);
  EXPECT_TRUE(expr.has_value()) << formula;
  if (!expr) return Value::from_error(ErrorKind::Name);
  const EvalContext ctx{e, e.registry(), &fixed_clock, CellCoord{SheetId{0}, 99, 25}};
  return eval::evaluate_formula(*expr, ctx);
}

PivotItemName item(std::string shown, PivotItemName::Key key) {
  return PivotItemName{std::move(shown), std::move(key)};
}

PivotData sales_pivot() {
  PivotData p;
  p.data_fields = {"Sum of Sales"};
  p.data_field_names = {{"Sales"}};
  p.first_row = 2;  // A3:B6
  p.last_row = 5;
  p.first_col = 0;
  p.last_col = 1;
  p.fields = {{"Region", {item("East", std::string("East")), item("West", std::string("West"))}},
              {"Year", {item("2020", 2020.0)}},
              {"Code", {item("1", 1.0)}},
              {"Label", {item("2020", std::string("2020"))}}};
  p.entries = {
      {0, {{0, 0}}, Value::number(10)},
      {0, {{0, 1}}, Value::number(20)},
      {0, {{0, 0}, {1, 0}}, Value::number(4)},
      {0, {{2, 0}}, Value::number(7)},
      {0, {{3, 0}}, Value::number(8)},
      {0, {}, Value::number(30)},
  };
  return p;
}

TEST(GetPivotData, FindsCellsByExactCoordinates) {
  Engine e;
  e.set_pivot_data(SheetId{0}, {sales_pivot()});
  struct Case {
    const char* formula;
    Value expected;
  } const cases[] = {
      {"=GETPIVOTDATA(\"Sales\",A3)", Value::number(30)},
      {"=GETPIVOTDATA(\"sum of sales\",B5,\"Region\",\"East\")", Value::number(10)},
      {"=GETPIVOTDATA(\" Sales \",A3,\"region\",\"WEST\")", Value::number(20)},
      {"=GETPIVOTDATA(\"Sales\",A3,\"Region\",\"East\",\"Year\",2020)", Value::number(4)},
      {"=GETPIVOTDATA(\"Sales\",A3,\"Year\",2020)", Value::from_error(ErrorKind::Ref)},
      {"=GETPIVOTDATA(\"Sales\",A3,\"Code\",1)", Value::number(7)},
      {"=GETPIVOTDATA(\"Sales\",A3,\"Code\",1.0000000001)", Value::from_error(ErrorKind::Ref)},
      {"=GETPIVOTDATA(\"Sales\",A3,\"Code\",\"1\")", Value::number(7)},
      {"=GETPIVOTDATA(\"Sales\",A3,\"Label\",2020)", Value::number(8)},
      {"=GETPIVOTDATA(\"Sales\",A3,\"Region\")", Value::from_error(ErrorKind::Ref)},
      {"=GETPIVOTDATA(\"Sales\",5)", Value::from_error(ErrorKind::Ref)},
      {"=GETPIVOTDATA(\"Sales\",Z99)", Value::from_error(ErrorKind::Ref)},
      {"=GETPIVOTDATA(\"Profit\",A3)", Value::from_error(ErrorKind::Ref)},
      {"=GETPIVOTDATA(\"Sales\",A3,\"Region\",\"North\")", Value::from_error(ErrorKind::Ref)},
      {"=GETPIVOTDATA(1/0,A3)", Value::from_error(ErrorKind::Div0)},
      {"=GETPIVOTDATA(\"Sales\",1/0)", Value::from_error(ErrorKind::Ref)},
      {"=GETPIVOTDATA(\"Sales\",A3:B4)", Value::number(30)},
  };
  for (const Case& c : cases) EXPECT_EQ(eval_at(e, c.formula), c.expected) << c.formula;
}

TEST(GetPivotData, ReportFilterSelectsOrRefuses) {
  Engine e;
  PivotData p = sales_pivot();
  p.page_fields = {{"Region", item("East", std::string("East"))}};
  p.entries = {{0, {}, Value::number(10)}};
  e.set_pivot_data(SheetId{0}, {p});
  EXPECT_EQ(eval_at(e, "=GETPIVOTDATA(\"Sales\",A3,\"Region\",\"East\")"), Value::number(10));
  EXPECT_EQ(eval_at(e, "=GETPIVOTDATA(\"Sales\",A3,\"Region\",\"West\")"),
            Value::from_error(ErrorKind::Ref));
}

TEST(Indirect, ReadsOtherSheetsByName) {
  Engine e;
  ASSERT_TRUE(e.add_sheet("Sheet2").has_value());
  ASSERT_TRUE(e.add_sheet("My Sheet").has_value());
  for (std::uint32_t r = 0; r < 3; ++r) {
    for (std::uint32_t c = 0; c < 2; ++c) {
      ASSERT_TRUE(e.set_input({SheetId{1}, r, c}, std::to_string(r * 2 + c)).has_value());
    }
  }
  ASSERT_TRUE(e.set_input({SheetId{2}, 3, 2}, "seven").has_value());
  struct Case {
    const char* formula;
    Value expected;
  } const cases[] = {
      {R"(=ROWS(INDIRECT("Sheet2!A1:B3"))*10+COLUMNS(INDIRECT("Sheet2!A1:B3")))",
       Value::number(32)},
      {R"(=SUM(INDIRECT("sheet2!A1:B3")))", Value::number(15)},
      {R"(=INDIRECT("'My Sheet'!C4"))", Value::from_text("seven")},
      {R"(=INDIRECT("Sheet2!R2C2",FALSE))", Value::number(3)},
      {R"(=INDIRECT("Sheet9!A1"))", Value::from_error(ErrorKind::Ref)},
      {R"(=INDIRECT("Sheet1:Sheet2!A1"))", Value::from_error(ErrorKind::Value)},
      {R"(=AREAS('Sheet1:My Sheet'!A1))", Value::number(3)},
      {R"(=AREAS((Sheet2!A1,'Sheet1:My Sheet'!A1:B2)))", Value::number(4)},
      {R"(=ADDRESS(1,1,1,TRUE,"My Sheet"))", Value::from_text("'My Sheet'!$A$1")},
      {R"(=INDIRECT(ADDRESS(4,3,1,TRUE,"My Sheet")))", Value::from_text("seven")},
  };
  for (const Case& c : cases) EXPECT_EQ(eval_at(e, c.formula), c.expected) << c.formula;
}

TEST(R1C1Cell, RelativeAndAbsoluteParts) {
  // The formula stands in C5: 0-based row 4, column 2.
  struct Case {
    const char* text;
    std::optional<std::string> a1;
  } const cases[] = {
      {"R1C1", "A1"},        {"RC[-1]", "B5"},      {"R[-1]C[2]", "E4"},   {"rc", "C5"},
      {"R3C2", "B3"},        {"R+3C+2", "B3"},      {"R[+1]C", "C6"},      {"R1C16384", "XFD1"},
      {"R[-5]C", std::nullopt}, {"R1", std::nullopt}, {"C1", std::nullopt},
      {"R0C1", std::nullopt},   {"R1C0", std::nullopt}, {"R1C16385", std::nullopt},
      {"R[]C1", std::nullopt},  {"R-C1", std::nullopt}, {"R1Cx", std::nullopt},
      {"R99999999999999999999C1", std::nullopt},        {"R[99999999999999999999]C", std::nullopt},
      {"R[1048571]C", "C1048576"}, {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(indirect::r1c1_cell(c.text, 4, 2), c.a1) << c.text;
  }
  EXPECT_EQ(indirect::r1c1_to_a1("'My Sheet'!R1C1:R2C2", 4, 2),
            std::optional<std::string>("'My Sheet'!A1:B2"));
  EXPECT_EQ(indirect::r1c1_to_a1("R1C1:", 4, 2), std::nullopt);
  EXPECT_EQ(indirect::r1c1_to_a1("Sheet1!", 4, 2), std::nullopt);
}

TEST(QuoteSheet, BareOnlyForLettersDigitsDotAndUnderscore) {
  struct Case {
    const char* name;
    const char* quoted;
  } const cases[] = {
      {"Sheet1", "Sheet1"},       {"My Sheet", "'My Sheet'"}, {"2024", "'2024'"},
      {"O'Brien", "'O''Brien'"},  {"a.b_c", "a.b_c"},         {"Größe", "Größe"},
      {"x-y", "'x-y'"},           {"数据", "数据"},             {"1a", "'1a'"},
  };
  for (const Case& c : cases) EXPECT_EQ(address::quote_sheet(c.name), c.quoted) << c.name;
}

}  // namespace
}  // namespace engine_formula
