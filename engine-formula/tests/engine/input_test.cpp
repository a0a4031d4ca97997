// Cell input: typed text to content, storing and normalising contents, the
// failures that change nothing, the used extent and the read accessors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine_formula/engine/engine.h"
#include "engine_formula/engine/input.h"
#include "engine_test_util.h"

namespace engine_formula {
namespace {

using test::at;
using test::num;
using test::put;
using test::txt;

struct InputCase {
  const char* text;
  Value expected;  // Empty with `formula` false: the empty content
  bool formula = false;
};

TEST(ParseInput, TypedTextBecomesContent) {
  const InputCase cases[] = {
      {"", Value()},
      {"'", txt("")},
      {"'=1", txt("=1")},
      {"'  12", txt("  12")},
      {"tRuE", Value::from_bool(true)},
      {"FALSE", Value::from_bool(false)},
      {"TRUE ", txt("TRUE ")},
      {"truex", txt("truex")},
      {"#n/a", test::err(ErrorKind::NA)},
      {"#DIV/0!", test::err(ErrorKind::Div0)},
      {" 12", txt(" 12")},
      {"12\u00a0", txt("12\u00a0")},
      {"12", num(12)},
      {"-1.5e3", num(-1500)},
      {"1,234", num(1234)},
      {"50%", num(0.5)},
      {"12:00", num(0.5)},
      {"abc", txt("abc")},
      {"=SUM(A1)", Value(), true},
      {"= 1 + 2", Value(), true},
  };
  for (const InputCase& c : cases) {
    auto content = engine::parse_input(c.text);
    ASSERT_TRUE(content.has_value()) << c.text;
    if (c.formula) {
      const auto* f = content->if_formula();
      ASSERT_NE(f, nullptr) << c.text;
      EXPECT_EQ(f->text, c.text);
    } else if (c.expected.is_empty()) {
      EXPECT_TRUE(content->is_empty()) << c.text;
    } else {
      const Value* v = content->if_value();
      ASSERT_NE(v, nullptr) << c.text;
      EXPECT_TRUE(engine::same_value(*v, c.expected))
          << c.text << " gave " << v->debug() << ", expected " << c.expected.debug();
    }
  }
}

TEST(ParseInput, FormulaSyntaxErrorsAreFailures) {
  for (const char* text : {"=1+", "=", "=SUM(", "=)"}) {
    EXPECT_FALSE(engine::parse_input(text).has_value()) << text;
  }
}

TEST(SameValue, ComparesNumbersByBitsAndNeverAcrossVariants) {
  EXPECT_FALSE(engine::same_value(num(0), num(-0.0)));
  EXPECT_TRUE(engine::same_value(num(1.5), num(1.5)));
  EXPECT_TRUE(engine::same_value(txt("a"), txt("a")));
  EXPECT_FALSE(engine::same_value(txt("a"), txt("A")));
  EXPECT_FALSE(engine::same_value(num(1), txt("1")));
  EXPECT_FALSE(engine::same_value(Value(), num(0)));
  EXPECT_TRUE(engine::same_value(Value(), Value()));
  auto a = Array::from_rows({{num(1), num(0)}});
  auto b = Array::from_rows({{num(1), num(-0.0)}});
  ASSERT_TRUE(a && b);
  // Inside arrays numbers compare as numbers.
  EXPECT_TRUE(engine::same_value(Value::from_array(*a), Value::from_array(*b)));
}

TEST(SetContent, NormalisesConstants) {
  Engine e;
  const CellCoord a1 = at("A1");
  ASSERT_TRUE(e.set_content(a1, CellContent::constant(Value::from_text("x"))));
  auto grid = Array::from_rows({{num(7), num(8)}, {num(9), num(10)}});
  ASSERT_TRUE(grid);
  ASSERT_TRUE(e.set_content(a1, CellContent::constant(Value::from_array(*grid))));
  EXPECT_EQ(e.value(a1), num(7));
  EXPECT_TRUE(e.content(a1).is_value());
  ASSERT_TRUE(e.set_content(a1, CellContent::constant(Value())));
  EXPECT_TRUE(e.content(a1).is_empty());
  EXPECT_FALSE(e.used_range(SheetId{0}).has_value());
  // A Spilled content is never taken from outside.
  ASSERT_TRUE(e.set_content(a1, CellContent::spilled(at("B2"))));
  EXPECT_TRUE(e.content(a1).is_empty());
}

TEST(SetContent, FailuresChangeNothing) {
  Engine e;
  put(e, "A1", "5");
  struct Case {
    CellCoord cell;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {CellCoord{SheetId{0}, MAX_ROWS, 0}, "1", "cell coordinate out of range"},
      {CellCoord{SheetId{0}, 0, MAX_COLS}, "1", "cell coordinate out of range"},
      {CellCoord{SheetId{3}, 0, 0}, "1", "unknown sheet SheetId(3)"},
      {CellCoord{SheetId{3}, MAX_ROWS, 0}, "=1+", "unknown sheet SheetId(3)"},
  };
  for (const Case& c : cases) {
    auto r = e.set_input(c.cell, c.text);
    ASSERT_FALSE(r.has_value()) << c.message;
    EXPECT_EQ(r.error().fmt(), c.message);
  }
  auto bad = e.set_input(at("A1"), "=");
  ASSERT_FALSE(bad.has_value());
  EXPECT_TRUE(bad.error().fmt().starts_with("invalid formula: ")) << bad.error().fmt();
  EXPECT_TRUE(bad.error().fmt().find(" at position ") != std::string::npos) << bad.error().fmt();
  EXPECT_EQ(e.value(at("A1")), num(5));
}

TEST(SetContent, EmptyInputClearsLikeClear) {
  Engine e;
  put(e, "A1", "5");
  put(e, "B1", "=A1*2");
  Recalc r = put(e, "A1", "");
  EXPECT_TRUE(e.content(at("A1")).is_empty());
  EXPECT_EQ(r.changed, test::cells({"B1"}));
  EXPECT_EQ(e.value(at("B1")), num(0));
  put(e, "A1", "5");
  ASSERT_TRUE(e.clear(at("A1")));
  EXPECT_EQ(e.value(at("B1")), num(0));
}

TEST(UsedRange, FollowsLargestRowAndColumnIndependently) {
  Engine e;
  const SheetId s{0};
  put(e, "B5", "1");
  put(e, "D2", "1");
  EXPECT_EQ(e.used_range(s), (UsedRange{4, 3}));
  put(e, "D2", "");
  EXPECT_EQ(e.used_range(s), (UsedRange{4, 1}));
  put(e, "B5", "");
  EXPECT_FALSE(e.used_range(s).has_value());
  // The far corner costs two cells; clearing it finds the next largest.
  put(e, "A1", "1");
  put(e, "XFD1048576", "1");
  EXPECT_EQ(e.used_range(s), (UsedRange{LAST_ROW, LAST_COL}));
  put(e, "XFD1048576", "");
  EXPECT_EQ(e.used_range(s), (UsedRange{0, 0}));
}

// The counts behind the used extent against a rescan, on random edits.
TEST(UsedRange, MatchesARescanOnRandomEdits) {
  Engine e;
  const SheetId s{0};
  std::uint64_t seed = 12345;
  auto next = [&](std::uint32_t bound) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>((seed >> 33) % bound);
  };
  for (int step = 0; step < 3000; ++step) {
    // Rows spread over several 1,024-row blocks, columns over few.
    const CellCoord c{s, next(5000), next(40)};
    ASSERT_TRUE(e.set_input(c, next(3) == 0 ? "" : "1"));
    std::optional<UsedRange> expect;
    for (const auto& [cell, content] : e.cells(s)) {
      if (!expect) expect = UsedRange{cell.row, cell.col};
      expect->last_row = std::max(expect->last_row, cell.row);
      expect->last_col = std::max(expect->last_col, cell.col);
    }
    ASSERT_EQ(e.used_range(s), expect) << "step " << step;
  }
}

TEST(Accessors, AnswerUnknownSheetsAsEmpty) {
  Engine e;
  put(e, "A1", "=1+2");
  put(e, "A2", "x");
  EXPECT_EQ(e.formula_text(at("A1")), "=1+2");
  EXPECT_FALSE(e.formula_text(at("A2")).has_value());
  EXPECT_EQ(e.value(at("A1")), num(3));
  const CellCoord far{SheetId{9}, 0, 0};
  EXPECT_TRUE(e.content(far).is_empty());
  EXPECT_EQ(&e.content(far), &engine::EMPTY);
  EXPECT_TRUE(e.value(far).is_empty());
  EXPECT_TRUE(e.cells(SheetId{9}).empty());
  EXPECT_EQ(e.cells(SheetId{0}).size(), 2u);
  EXPECT_EQ(e.sheet_id("sheet1"), SheetId{0});
  EXPECT_EQ(e.sheet_id("SHEET1"), SheetId{0});
  EXPECT_FALSE(e.sheet_id("Sheet2").has_value());
  EXPECT_EQ(e.sheet_name(SheetId{0}), "Sheet1");
  EXPECT_EQ(e.sheet_position(SheetId{0}), 0u);
  EXPECT_FALSE(e.sheet_position(SheetId{1}).has_value());
}

TEST(Volatile, FollowsTheFormulaAtAnyDepth) {
  Engine e = test::test_engine();
  struct Case {
    const char* text;
    bool is_volatile;
  };
  const Case cases[] = {
      {"=TICK()", true},
      {"=ID(ID(TICK()))", true},
      {"=ID({1,2})+-TICK()", true},
      {"=NOTAFUNCTION(TICK())", true},
      {"=NOTAFUNCTION(1)", false},
      {"=ID(1)", false},
  };
  for (const Case& c : cases) {
    put(e, "A1", c.text);
    EXPECT_EQ(e.is_volatile_cell(at("A1")), c.is_volatile) << c.text;
  }
  put(e, "A1", "=TICK()");
  put(e, "A1", "5");
  EXPECT_FALSE(e.is_volatile_cell(at("A1")));
}

TEST(EngineError, TextsAreFixed) {
  const std::pair<EngineError, const char*> cases[] = {
      {EngineError{EngineError::SheetExists{"Data"}}, "a sheet named `Data` already exists"},
      {EngineError{EngineError::UnknownSheet{SheetId{3}}}, "unknown sheet SheetId(3)"},
      {EngineError{EngineError::OutOfRange{}}, "cell coordinate out of range"},
      {EngineError{EngineError::LastSheet{}}, "a workbook needs at least one sheet"},
      {EngineError{EngineError::BadPosition{4}}, "sheet position 4 out of range"},
      {EngineError{EngineError::InvalidName{"1x"}}, "`1x` is not a valid name"},
      {EngineError{EngineError::NameExists{"Tax"}}, "a name `Tax` already exists in this scope"},
      {EngineError{EngineError::UnknownName{"Tax"}}, "unknown name `Tax`"},
      {EngineError{EngineError::Parse{ParseError{"unexpected end", 3}}},
       "invalid formula: unexpected end at position 3"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(error.fmt(), text);
}

}  // namespace
}  // namespace engine_formula
