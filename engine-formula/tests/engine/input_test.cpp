// Cell input: typed text to content, storing and normalising contents, the
// failures that change nothing, the used extent and the read accessors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "engine_formula/engine/engine.h"
#include "engine_formula/engine/input.h"
#include "engine_formula/functions/registry.h"
#include "engine_formula/parser/parser.h"
#include "engine_test_util.h"

namespace engine_formula {
namespace {

using test::at;
using test::num;
using test::put;
using test::txt;

// One row of the table below. The loop checks it in one of three ways: formula text, empty
// content, or a constant compared with `expected`.
struct InputCase {
  const char* text;
  Value expected;  // Empty with `formula` false: the empty content
  // When true, only the kept text is compared with `text` and `expected` is ignored.
  bool formula = false;
};

// The reading depends on the first character and on the exact spelling. A leading apostrophe is
// dropped and forces text, so "'=1" gives the text "=1". A space on either side stops a number or
// boolean from being recognised, and the space is kept in the text. A time is a fraction of a day:
// "12:00" is 12/24, so 0.5.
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
      // The kept text includes the equals sign and the spaces as typed, so "= 1 + 2" is not
      // tidied.
      EXPECT_EQ(f->text, c.text);
    } else if (c.expected.is_empty()) {
      // Typing nothing gives empty content, whereas a lone apostrophe takes the other branch: it
      // is a constant holding an empty text.
      EXPECT_TRUE(content->is_empty()) << c.text;
    } else {
      const Value* v = content->if_value();
      ASSERT_NE(v, nullptr) << c.text;
      // same_value is strict about the type, so the number 12 would not pass for the text "12".
      EXPECT_TRUE(engine::same_value(*v, c.expected))
          << c.text << " gave " << v->debug() << ", expected " << c.expected.debug();
    }
  }
}

TEST(ParseInput, FormulaSyntaxErrorsAreFailures) {
  // A leading equals sign commits the input to being a formula: a lone "=" fails rather than
  // falling back to text.
  for (const char* text : {"=1+", "=", "=SUM(", "=)"}) {
    EXPECT_FALSE(engine::parse_input(text).has_value()) << text;
  }
}

// What typing a constant stores and the format the cell gains, by the cell's
// own format: General gains the form's code, "@" keeps anything but text as
// text, any other format is kept; quoted texts and formulas gain nothing.
TEST(TypedConstant, InputAndFormatByTheCellsFormat) {
  // `general` is left without a value, meaning a cell with no format code of its own. `named`
  // spells the General code in capitals and must be treated alike. The table holds pointers to
  // these four, so they have to outlive the loop.
  const std::optional<std::string> general, named = "GENERAL", text = "@", fixed = "0.00";
  const struct {
    const char* typed;
    const std::optional<std::string>* code;
    // The input to store. Under "@" a text that would read as a constant gains an apostrophe: "7%"
    // becomes "'7%", which parse_input takes as the text "7%". "abc" is text already and "'x" is
    // quoted already, so neither gains one.
    const char* input;
    // No value means that the cell's format stays as it is.
    std::optional<std::string_view> format;
  } cases[] = {
      {"7%", &general, "7%", "0%"},
      {"7.5%", &named, "7.5%", "0.00%"},
      {"1/5/2024", &general, "1/5/2024", "m/d/yyyy"},
      {"13:30", &general, "13:30", "h:mm"},
      {"1,234", &general, "1,234", "#,##0"},
      {"12", &general, "12", std::nullopt},
      {"abc", &general, "abc", std::nullopt},
      {" 7%", &general, " 7%", std::nullopt},
      {"'7%", &general, "'7%", std::nullopt},
      {"=A1*2", &general, "=A1*2", std::nullopt},
      {"7%", &fixed, "7%", std::nullopt},
      {"7%", &text, "'7%", std::nullopt},
      {"TRUE", &text, "'TRUE", std::nullopt},
      {"abc", &text, "abc", std::nullopt},
      {"'x", &text, "'x", std::nullopt},
      {"", &general, "", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = engine::typed_constant(c.typed, *c.code);
    EXPECT_EQ(got.input, c.input) << c.typed;
    EXPECT_EQ(got.number_format, c.format) << c.typed;
  }
}

// Zero and negative zero are equal under == but differ in their sign bit, so they count as
// different values here. Empty is likewise not the same as zero, and letter case matters in texts.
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

// A constant is reduced before it is stored: an array leaves only its top-left value, here 7 of
// the four, and an empty value leaves no constant at all.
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
  // The used range shows that the cell is really gone from the sheet, not kept as a cell with an
  // empty constant.
  EXPECT_FALSE(e.used_range(SheetId{0}).has_value());
  // A Spilled content is never taken from outside.
  ASSERT_TRUE(e.set_content(a1, CellContent::spilled(at("B2"))));
  // The call succeeds, yet the content handed in is dropped and the cell ends up empty.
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
  // Rows and columns count from zero, so MAX_ROWS and MAX_COLS are the first indices refused. The
  // last row breaks three rules at once, with its sheet, its row and its formula; the sheet is the
  // one reported, which pins the order of the checks.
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
  // Only the prefix and the presence of a position are pinned; the parser's wording between them
  // is left free.
  EXPECT_TRUE(bad.error().fmt().find(" at position ") != std::string::npos) << bad.error().fmt();
  // The 5 from before the failed edits must still be there, since the refused "=" was aimed at
  // this very cell.
  EXPECT_EQ(e.value(at("A1")), num(5));
}

TEST(SetContent, EmptyInputClearsLikeClear) {
  Engine e;
  put(e, "A1", "5");
  put(e, "B1", "=A1*2");
  Recalc r = put(e, "A1", "");
  EXPECT_TRUE(e.content(at("A1")).is_empty());
  // The edited cell itself is not listed as changed, only the dependent that was recalculated.
  EXPECT_EQ(r.changed, test::cells({"B1"}));
  // An empty cell counts as zero in arithmetic, so A1*2 is 0 and not an error.
  EXPECT_EQ(e.value(at("B1")), num(0));
  // Putting the 5 back makes B1 nonzero again, so the zero checked below can only come from clear.
  put(e, "A1", "5");
  ASSERT_TRUE(e.clear(at("A1")));
  EXPECT_EQ(e.value(at("B1")), num(0));
}

TEST(UsedRange, FollowsLargestRowAndColumnIndependently) {
  Engine e;
  const SheetId s{0};
  put(e, "B5", "1");
  put(e, "D2", "1");
  // Both numbers are zero-based and may come from different cells: B5 supplies row 4 and D2
  // supplies column 3, though D5 itself is empty.
  EXPECT_EQ(e.used_range(s), (UsedRange{4, 3}));
  put(e, "D2", "");
  // With D2 gone the column falls back to B, index 1, while the row stays.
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
  // The fixed seed repeats the same edits on every run, so a failing step number can be
  // reproduced.
  std::uint64_t seed = 12345;
  auto next = [&](std::uint32_t bound) {
    // Unsigned overflow wraps modulo 2^64, which this generator relies on. The shift below drops
    // the low bits, whose periods are short with such a modulus.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>((seed >> 33) % bound);
  };
  for (int step = 0; step < 3000; ++step) {
    // Rows spread over several 1,024-row blocks, columns over few.
    const CellCoord c{s, next(5000), next(40)};
    // About one edit in three is a clear, and it may hit a cell that holds nothing; that must
    // succeed and leave the extent alone.
    ASSERT_TRUE(e.set_input(c, next(3) == 0 ? "" : "1"));
    std::optional<UsedRange> expect;
    for (const auto& [cell, content] : e.cells(s)) {
      // The first cell seeds both maxima. With no cells at all `expect` keeps no value, which is
      // what used_range must answer for an empty sheet.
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
  // Comparing addresses shows that content returns a reference to the one shared empty object, so
  // nothing is created for an unknown sheet.
  EXPECT_EQ(&e.content(far), &engine::EMPTY);
  EXPECT_TRUE(e.value(far).is_empty());
  EXPECT_TRUE(e.cells(SheetId{9}).empty());
  EXPECT_EQ(e.cells(SheetId{0}).size(), 2u);
  // Sheets are found whatever the letter case, while sheet_name returns the stored spelling.
  EXPECT_EQ(e.sheet_id("sheet1"), SheetId{0});
  EXPECT_EQ(e.sheet_id("SHEET1"), SheetId{0});
  EXPECT_FALSE(e.sheet_id("Sheet2").has_value());
  EXPECT_EQ(e.sheet_name(SheetId{0}), "Sheet1");
  EXPECT_EQ(e.sheet_position(SheetId{0}), 0u);
  EXPECT_FALSE(e.sheet_position(SheetId{1}).has_value());
}

// One volatile call anywhere makes the whole cell volatile: under nested calls, beside an array
// constant, behind a unary minus, or as an argument of a function that does not exist. The unknown
// function alone does not.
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
    // Every case overwrites the same cell, so the first non-volatile formula, coming after a
    // volatile one, also checks that the mark is taken off again.
    put(e, "A1", c.text);
    EXPECT_EQ(e.is_volatile_cell(at("A1")), c.is_volatile) << c.text;
  }
  put(e, "A1", "=TICK()");
  put(e, "A1", "5");
  EXPECT_FALSE(e.is_volatile_cell(at("A1")));
}

// Formulas typed as plain text of numbers and cells share one program per
// relative form, and only when the program prints back exactly as typed.
TEST(PlainFormulaInput, SharesOnlyWhatPrintsBackAsTyped) {
  // `row` and `col` are the zero-based cell the formula is typed in; `shared` says whether
  // plain_formula_input returns a content at all.
  struct Case {
    const char* text;
    std::uint32_t row, col;
    bool shared;
  };
  // The program keeps no spelling, so what it prints must equal the input: "=A01+1" would come
  // back as "=A1+1" and is declined. The seventeen-number sum is declined too, although it has
  // only numbers and plus signs.
  const Case cases[] = {
      {"=A1+1", 1, 0, true},
      {"=A1", 5, 3, true},
      {"=1", 0, 0, true},
      {"=A1+100000", 9, 9, true},
      {"=A1+0.5", 2, 0, true},
      {"=$A$1*B2-3/C$4", 7, 2, true},
      {"=A1-B1-C1", 0, 5, true},
      {"=A1+B1*C1/D1-E1", 0, 0, true},
      {"=XFD1048576+1", 0, 0, true},
      {"=A1+XFD1048576", 1048575, 16383, true},
      {"=$XFD$1+A$1048576", 4, 4, true},
      {"=123456789012345+A1", 1, 1, true},
      // Not given back as typed: the formula keeps its own text.
      {"=a1+1", 1, 0, false},
      {"=A1+1.0", 1, 0, false},
      {"=A1+1.50", 1, 0, false},
      {"=A01+1", 1, 0, false},
      {"=007", 1, 0, false},
      {"=(A1)+1", 1, 0, false},
      {"=A1-(B1-C1)", 1, 0, false},
      {"= A1", 1, 0, false},
      {"=A1+1 ", 1, 0, false},
      {"A1+1", 1, 0, false},
      // Not of the plain shape of numbers and cells.
      {"=SUM(A1)", 1, 0, false},
      {"=A1^2", 1, 0, false},
      {"=-A1", 1, 0, false},
      {"=A1%", 1, 0, false},
      {"=Sheet1!A1", 1, 0, false},
      {"=A1+1E3", 1, 0, false},
      {"=1+2+3+4+5+6+7+8+9+10+11+12+13+14+15+16+17", 0, 0, false},
  };
  eval::ProgramTable table;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<CellContent> content = engine::plain_formula_input(c.text, c.row, c.col, table);
    ASSERT_EQ(content.has_value(), c.shared);
    if (!content) continue;
    // This refers into `content`, so the change made by if_formula further down shows through it.
    // The checks on the shared state must therefore come before that call.
    const CellContent::StoredFormula& f = *content->stored_formula();
    auto tree = parser::parse(c.text);
    ASSERT_TRUE(tree.has_value());
    EXPECT_TRUE(f.shared());
    EXPECT_EQ(f.text(), c.text);
    EXPECT_TRUE(*f.tree() == *tree);
    // This has to follow the call to tree() above, because it checks that asking for the tree
    // leaves none behind in the formula.
    EXPECT_FALSE(f.holds_tree()) << "a reader's tree is not kept";
    EXPECT_FALSE(f.legacy());
    EXPECT_TRUE(f.parsed());
    // A copy shares the program and the cell it was written at.
    const CellContent copy = content->clone();
    EXPECT_EQ(copy.stored_formula()->shared_program(), f.shared_program());
    EXPECT_EQ(copy.stored_formula()->text(), c.text);
    EXPECT_EQ(copy.debug(), content->debug());
    EXPECT_EQ(std::get<std::unique_ptr<CellContent::StoredFormula>>(content->variant())->text(),
              c.text);
    // The computed value lives beside the program and the cell.
    EXPECT_EQ(f.computed(), nullptr);
    content->stored_formula()->set_computed(num(4));
    ASSERT_NE(f.computed(), nullptr);
    EXPECT_EQ(*f.computed(), num(4));
    EXPECT_EQ(f.text(), c.text);
    // The program is relative, so the formula's own cell is needed to print the text again;
    // storing a value must not disturb it.
    EXPECT_EQ(f.anchor_row(), c.row);
    EXPECT_EQ(f.anchor_col(), c.col);
    // The old reader makes the formula its own: text, held tree, value.
    ASSERT_NE(content->if_formula(), nullptr);
    EXPECT_TRUE(content->if_formula()->expr == *tree);
    EXPECT_EQ(content->if_formula()->text, c.text);
    EXPECT_FALSE(f.shared());
    EXPECT_TRUE(f.holds_tree());
    // The value set earlier survives the move from the shared program to the formula's own tree.
    EXPECT_EQ(*f.computed(), num(4));
    content->stored_formula()->reset_computed();
    EXPECT_EQ(f.computed(), nullptr);
  }
  // One program per relative form: down a column, "=A1+1" in A2 and
  // "=A2+1" in A3 are one program; the same text one row lower is not.
  auto program_of = [&](const char* text, std::uint32_t row, std::uint32_t col) {
    std::optional<CellContent> c = engine::plain_formula_input(text, row, col, table);
    // The content ends with this call, so the pointer is used only to compare identity and is not
    // followed.
    return c ? c->stored_formula()->shared_program() : nullptr;
  };
  // Row 1 is A2, so the reference means one row up in the same column.
  const eval::SharedProgram* up = program_of("=A1+1", 1, 0);
  EXPECT_EQ(program_of("=A2+1", 2, 0), up);
  // B7 seen from B8 is also one row up in the same column, so the program is shared across columns
  // too.
  EXPECT_EQ(program_of("=B7+1", 7, 1), up);
  // Seen from A3, A1 is two rows up, a different relative form.
  EXPECT_NE(program_of("=A1+1", 2, 0), up);
  // A fixed row is part of the form, even where it points at the same cell.
  EXPECT_NE(program_of("=A$1+1", 1, 0), up);
  // A fully fixed reference does not depend on where it is typed, so B2-style moves are
  // irrelevant: row 1 and row 9 share.
  EXPECT_EQ(program_of("=$A$1+1", 1, 0), program_of("=$A$1+1", 9, 4));
}

// A shared formula registers from its steps: the same precedents, in the
// same order, as the tree it prints gives, and none of the tree walks'
// flags (no volatile or visibility function, no name, no other sheet).
TEST(PlainFormulaInput, RegistersAsItsTreeDoes) {
  // Resolves no sheet name, which is enough because the generated formulas never name one.
  struct NoSheets final : SheetResolver {
    std::optional<SheetId> sheet_id(std::string_view) const override { return std::nullopt; }
  };
  const FunctionRegistry registry = FunctionRegistry::with_builtins();
  eval::ProgramTable table;
  // The standard fixes this engine's sequence, and taking the remainder directly instead of using
  // a library distribution keeps the formulas the same on every platform.
  std::mt19937 rng(22);
  auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
  auto cell = [&] {
    // Mostly near the formula's cell, so that cells repeat; sometimes at
    // the sheet's edges.
    static const char* const kCells[] = {"A1", "B2", "$A$1", "A$2", "$B1", "XFD1", "A1048576",
                                         "C3", "$XFD$1048576", "B$1", "AA10"};
    return std::string(kCells[pick(std::size(kCells))]);
  };
  int shared = 0;
  for (int i = 0; i < 4000; ++i) {
    std::string text = "=" + cell();
    // The count is drawn once, from 0 to 5, so a formula has at most six operands.
    for (std::uint32_t k = pick(6); k > 0; --k) {
      text += "+-*/"[pick(4)];
      // About a quarter of the added operands are whole numbers from 0 to 99. They have no leading
      // zeros, so they print back as typed, which the assertion on `content` needs.
      text += pick(4) == 0 ? std::to_string(pick(100)) : cell();
    }
    // A third of the formulas sit in the last three rows, and likewise for columns, so relative
    // offsets span nearly the whole sheet; the others sit in the first twenty.
    const std::uint32_t row = pick(3) == 0 ? LAST_ROW - pick(3) : pick(20);
    const std::uint32_t col = pick(3) == 0 ? LAST_COL - pick(3) : pick(20);
    SCOPED_TRACE(text + " at " + std::to_string(row) + "," + std::to_string(col));
    std::optional<CellContent> content = engine::plain_formula_input(text, row, col, table);
    ASSERT_TRUE(content.has_value()) << "typed as its program prints it";
    ++shared;
    const CellContent::StoredFormula& f = *content->stored_formula();
    auto tree = parser::parse(text);
    ASSERT_TRUE(tree.has_value());
    EXPECT_TRUE(*f.tree() == *tree);
    const SheetId sheet{pick(3)};
    std::vector<Precedent> from_steps;
    engine::step_precedents(f.program(registry), sheet, from_steps);
    // Comparing whole vectors pins the order and the number of entries, so a cell used twice must
    // be treated alike on both sides.
    EXPECT_EQ(from_steps, graph::precedents_of(*tree, NoSheets{}, sheet));
    EXPECT_FALSE(engine::is_volatile(*tree, registry));
    EXPECT_FALSE(engine::reads_row_visibility(*tree, registry));
    EXPECT_FALSE(engine::uses_names(*tree));
    ast::for_each_node(*tree, [](const Expr& e) {
      if (const auto* r = e.as<Reference>()) {
        EXPECT_FALSE(r->sheet || r->sheet_end);
      }
    });
  }
  EXPECT_EQ(shared, 4000);
}

// Names are quoted in backquotes with their spelling kept, and positions are printed as stored,
// without shifting to count from one.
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
