// Stored contents of every case: what each one answers, copies, moves and
// replacements of one by another, and the engine's storing of constants of
// every kind beside formulas and spills.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine_formula/engine/sheet.h"
#include "engine_formula/parser/parser.h"
#include "engine_test_util.h"

namespace engine_formula {
namespace {

using test::at;

// One row of expected answers for a content. The rows of cases() and the indexes of make() run in
// step, so a case added to one needs its place in the other, and the loops that name indexes (1 to
// 8, or 0, 6 and 8) need another look.
struct Case {
  std::string debug;
  bool is_empty, is_value, is_formula, is_spilled;
  std::size_t variant_index;
};

// Builds a new content on each call, so a test may move from the result or overwrite it without
// touching another round. Index 9 takes the default branch and builds Empty directly from the
// variant's alternative; it must answer just as index 0 does.
CellContent make(std::size_t i) {
  auto formula = [](const char* text, bool legacy) {
    auto tree = parser::parse(text);
    EXPECT_TRUE(tree.has_value()) << text;
    return legacy ? CellContent::legacy_formula(text, std::move(*tree))
                  : CellContent::formula(text, std::move(*tree));
  };
  switch (i) {
    case 0: return CellContent::empty();
    case 1: return CellContent::constant(Value::number(1.5));
    case 2: return CellContent::constant(Value::from_text("a text too long for a string's own room"));
    case 3: return CellContent::constant(Value::from_bool(true));
    case 4: return CellContent::constant(Value::from_error(ErrorKind::Div0));
    // A constant that holds an empty Value still counts as a value: is_empty() is false and the
    // variant index is 1, unlike cases 0 and 9.
    case 5: return CellContent::constant(Value());
    case 6: return formula("=A1+1", false);
    case 7: return formula("=SUM(B1:B3)", true);
    case 8: return CellContent::spilled(CellCoord{SheetId{3}, 7, 9});
    default: return CellContent(CellContent::Empty{});
  }
}

const std::vector<Case>& cases() {
  static const std::vector<Case> c = {
      {"Empty", true, false, false, false, 0},
      {"Value(Number(1.5))", false, true, false, false, 1},
      {"Value(Text(\"a text too long for a string's own room\"))", false, true, false, false, 1},
      {"Value(Bool(true))", false, true, false, false, 1},
      {"Value(Error(Div0))", false, true, false, false, 1},
      {"Value(Empty)", false, true, false, false, 1},
      {"Formula(\"=A1+1\")", false, false, true, false, 2},
      {"LegacyFormula(\"=SUM(B1:B3)\")", false, false, true, false, 2},
      {"Spilled(CellCoord { sheet: SheetId(3), row: 7, col: 9 })", false, false, false, true, 3},
      {"Empty", true, false, false, false, 0},
  };
  return c;
}

// Asks the same question by flag, by pointer and by variant index, so a content whose stored kind
// and accessors disagree fails here. Both formula cases share index 2; only the debug text tells a
// legacy one apart in this helper.
void expect_case(const CellContent& c, const Case& want) {
  EXPECT_EQ(c.debug(), want.debug);
  EXPECT_EQ(c.is_empty(), want.is_empty);
  EXPECT_EQ(c.is_value(), want.is_value);
  EXPECT_EQ(c.is_formula(), want.is_formula);
  EXPECT_EQ(c.is_spilled(), want.is_spilled);
  EXPECT_EQ(c.if_value() != nullptr, want.is_value);
  EXPECT_EQ(c.if_formula() != nullptr, want.is_formula);
  EXPECT_EQ(c.stored_formula() != nullptr, want.is_formula);
  EXPECT_EQ(c.if_spilled() != nullptr, want.is_spilled);
  EXPECT_EQ(c.variant().index(), want.variant_index);
}

TEST(CellContent, EveryCaseAnswersAndSurvivesCopiesMovesAndReplacement) {
  for (std::size_t i = 0; i < cases().size(); ++i) {
    const Case& want = cases()[i];
    SCOPED_TRACE(want.debug);
    const CellContent c = make(i);
    expect_case(c, want);
    expect_case(c.clone(), want);
    // A separate object that is not const, since moving from c would not take its contents. The
    // source must read as empty afterwards, a firmer promise than the valid but unspecified state
    // the standard library gives.
    CellContent moved_from = make(i);
    CellContent moved(std::move(moved_from));
    expect_case(moved, want);
    EXPECT_TRUE(moved_from.is_empty());  // NOLINT(bugprone-use-after-move)
    if (const auto* s = c.if_spilled()) {
      EXPECT_EQ(s->anchor, (CellCoord{SheetId{3}, 7, 9}));
    }
    if (const auto* f = c.if_formula()) {
      EXPECT_EQ(f->legacy, i == 7);
    }
    // Stores case i over each case j twice: first from a temporary, then from a named source that
    // must end up empty. By the second time target already holds case i, so replacing a content by
    // one of its own kind is covered too.
    for (std::size_t j = 0; j < cases().size(); ++j) {
      CellContent target = make(j);
      target = make(i);
      expect_case(target, want);
      CellContent source = make(i);
      target = std::move(source);
      expect_case(target, want);
      EXPECT_TRUE(source.is_empty());  // NOLINT(bugprone-use-after-move)
    }
    // Move assignment that empties its source must notice when source and target are the same
    // object, or the content would be lost here.
    CellContent self = make(i);
    self = std::move(self);  // NOLINT(performance-move-const-arg)
    expect_case(self, want);
  }
}

// A formula whose tree is its text's parse lets the tree go once its steps
// serve and makes it again on demand; any other keeps its tree.
TEST(CellContent, FormulasKeptAsTextAndStepsGiveTheirTreeBack) {
  const FunctionRegistry registry = FunctionRegistry::with_builtins();
  struct Row {
    const char* text;
    const char* tree;  // the tree given with the text (null: the text's own)
    // Picks the factory used below. Only Parsed promises that the tree is the parse of the text,
    // and that promise is what allows the tree to be dropped.
    enum Make { Parsed, Plain, Legacy } make;
    bool keeps_tree;  // once its steps are made
  };
  const std::vector<Row> rows = {
      {"=A1+1", nullptr, Row::Parsed, false},
      {"=  $B$2 * -C3% ", nullptr, Row::Parsed, false},
      {"=1+2+3+4+5+6+7+8", nullptr, Row::Parsed, false},
      {"=A1/SUM(A:A)", nullptr, Row::Parsed, false},
      {"=-MAX(1:1)%", nullptr, Row::Parsed, false},
      {"=SUM(A1,B1)", nullptr, Row::Parsed, true},
      {"=Sheet2!A1+1", nullptr, Row::Parsed, true},
      {"=A1:B2", nullptr, Row::Parsed, true},
      {"=\"a\"&B1", nullptr, Row::Parsed, true},
      // Not known to be the text's parse: the tree stays as given.
      {"=A1+1", "=A1+2", Row::Plain, true},
      {"=A1+1", nullptr, Row::Plain, true},
      {"=A1+1", nullptr, Row::Legacy, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // Where a row names a tree of its own, the text and the tree disagree: "=A1+1" is stored with
    // the tree of "=A1+2". Making the tree again from the text would give the wrong formula, so
    // the given one has to stay.
    auto tree = parser::parse(row.tree ? row.tree : row.text);
    ASSERT_TRUE(tree.has_value());
    const Expr want = *tree;
    CellContent c = row.make == Row::Parsed  ? CellContent::parsed_formula(row.text, *tree)
                    : row.make == Row::Plain ? CellContent::formula(row.text, *tree)
                                             : CellContent::legacy_formula(row.text, *tree);
    // This reference is used to the end of the loop, past if_formula() and if_formula_mut(), so
    // the stored formula must stay at one address while its tree comes and goes.
    const CellContent::StoredFormula& f = *c.stored_formula();
    // Asking for the steps is what lets the tree go, so this has to come before the holds_tree()
    // check. The count is kept to show later that making the tree again leaves the steps alone.
    const std::size_t steps = f.steps(registry).size();
    EXPECT_EQ(f.holds_tree(), row.keeps_tree);
    EXPECT_EQ(f.text(), row.text);
    EXPECT_EQ(f.legacy(), row.make == Row::Legacy);
    EXPECT_TRUE(*f.tree() == want);
    EXPECT_EQ(f.holds_tree(), row.keeps_tree) << "a reader's tree is not kept";
    // For rows that dropped their tree the copy is taken while there is none, so the copy too must
    // be able to make it from the text.
    const CellContent copy = c.clone();
    EXPECT_TRUE(*copy.stored_formula()->tree() == want);
    EXPECT_EQ(copy.debug(), c.debug());
    EXPECT_EQ(std::get<std::unique_ptr<CellContent::StoredFormula>>(c.variant())->text(), row.text);
    // The old reader makes the tree again and holds it from then on.
    ASSERT_NE(c.if_formula(), nullptr);
    EXPECT_TRUE(c.if_formula()->expr == want);
    EXPECT_EQ(c.if_formula()->text, row.text);
    EXPECT_EQ(c.if_formula()->legacy, row.make == Row::Legacy);
    EXPECT_TRUE(f.holds_tree());
    EXPECT_EQ(f.known_steps().size(), steps) << "making the tree again keeps the steps";
    // A changed tree drops the steps, and the text no longer stands for it.
    CellContent::Formula& edited = *c.if_formula_mut();
    // The steps are dropped when the mutable formula is handed out, before anything is changed.
    // Steps must therefore be asked for only after the edit is complete.
    EXPECT_FALSE(f.steps_known());
    edited.expr = Expr::binary(BinaryOp::Add, Expr::number(5), Expr::number(6));
    // The new tree 5+6 has two numbers and one addition, which gives three steps. The tree now
    // stays even in rows that let it go before, because text() still returns the old formula.
    EXPECT_EQ(f.steps(registry).size(), 3u);
    EXPECT_TRUE(f.holds_tree());
    EXPECT_TRUE(*f.tree() == edited.expr);
    EXPECT_EQ(f.text(), row.text);
  }
}

TEST(CellContent, TheHoldersBitsStayWhateverIsStoredOverTheContent) {
  // A cell table keeps the cell's key in the content's spare room: storing
  // any content over any other, by move, in place or through a constant,
  // must leave it.
  constexpr std::uint64_t kBits = 0xAB'CDEF'0123'4567u;
  for (std::size_t i = 0; i < cases().size(); ++i) {
    for (std::size_t j = 0; j < cases().size(); ++j) {
      SCOPED_TRACE(cases()[j].debug + " over " + cases()[i].debug);
      CellContent held = make(i);
      // The source gets different bits on purpose: an assignment that carried them over along with
      // the content would show up as a changed value.
      held.set_held_bits(kBits);
      CellContent source = make(j);
      source.set_held_bits(0x11'1111'1111'1111u);
      held = std::move(source);
      EXPECT_EQ(held.held_bits(), kBits);
      expect_case(held, cases()[j]);
      held = make(i);
      EXPECT_EQ(held.held_bits(), kBits);
      // Entered when case i is a constant (1 to 5). Writing through this pointer bypasses
      // CellContent's own assignment, so the assignment of Value must leave the held bits alone as
      // well.
      if (Value* v = held.if_value_mut()) {
        const CellContent other = make(j);
        if (const Value* w = other.if_value()) {
          *v = *w;
          EXPECT_EQ(held.held_bits(), kBits);
          EXPECT_EQ(*held.if_value(), *w);
        }
        *v = Value::from_text("replaced");
        EXPECT_EQ(held.held_bits(), kBits);
      }
    }
  }
}

TEST(CellContent, CellsAtTheGridsCornersKeepTheirPlacesThroughReplacement) {
  // Every case stored over every other at cells whose keys use every bit
  // a key is held in; the sheet lists and finds each at its own cell.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> cells = {
      {0, 0}, {1'048'575, 16'383}, {1'048'575, 0}, {0, 16'383}, {524'288, 8'192}};
  // Cases 0 and 9, the empty contents, are left out, as the checks below expect an entry at all
  // five cells. The largest row is 2^20 - 1 and the largest column 2^14 - 1; 524288 and 8192 set
  // only the top bit of each.
  for (std::size_t i = 1; i < 9; ++i) {
    for (std::size_t j = 1; j < 9; ++j) {
      SCOPED_TRACE(cases()[j].debug + " over " + cases()[i].debug);
      Sheet sheet("S");
      for (const auto& [r, c] : cells) sheet.put_content(r, c, make(i));
      for (const auto& [r, c] : cells) sheet.put_content(r, c, make(j));
      std::vector<std::pair<std::uint32_t, std::uint32_t>> listed;
      for (const auto& [key, entry] : sheet.contents()) {
        listed.emplace_back(engine::key_row(key), engine::key_col(key));
        EXPECT_EQ(entry.content.debug(), cases()[j].debug);
      }
      // The vectors are compared in order, and the cells are sorted neither by row nor by column:
      // contents() has to list entries as they were first stored, and a replacement must keep its
      // entry's place.
      EXPECT_EQ(listed, cells);
      for (const auto& [r, c] : cells) {
        ASSERT_NE(sheet.find_entry(r, c), nullptr) << r << "," << c;
        EXPECT_EQ(sheet.content(r, c).debug(), cases()[j].debug);
      }
    }
  }
}

TEST(CellContent, AConstantIsReplacedInPlace) {
  CellContent c = CellContent::constant(Value::from_text("old"));
  // Each write goes through a newly fetched pointer and changes how the value is held: short text,
  // then long text, then a number.
  ASSERT_NE(c.if_value_mut(), nullptr);
  *c.if_value_mut() = Value::from_text("new text, long enough for a heap string");
  EXPECT_EQ(*c.if_value(), Value::from_text("new text, long enough for a heap string"));
  *c.if_value_mut() = Value::number(2);
  EXPECT_EQ(c.debug(), "Value(Number(2))");
  // An empty content, a formula and a spilled cell have no constant to change, so each gives null.
  for (std::size_t i : {0, 6, 8}) EXPECT_EQ(make(i).if_value_mut(), nullptr);
}

TEST(CellContent, StoredConstantsOfEveryKindReadBackBesideFormulasAndSpills) {
  Engine e;
  const std::vector<Value> constants = {Value::number(-0.0), Value::number(1e300),
                                        Value::from_text(""), Value::from_text("x"),
                                        Value::from_text(std::string(100, 'y')),
                                        Value::from_bool(false),
                                        Value::from_error(ErrorKind::NA)};
  // The order of the list matters: "x" lands in A4 and the hundred y's in A5, the two cells that
  // B1 joins.
  for (std::uint32_t r = 0; r < constants.size(); ++r) {
    ASSERT_TRUE(e.set_content(CellCoord{SheetId{0}, r, 0}, CellContent::constant(constants[r])));
  }
  test::put(e, "B1", "=A4&A5");
  test::put(e, "C1", "=SEQUENCE(3)");
  // Read back only after the formula and the spill are stored, so that neither may disturb the
  // constants in column A. Even the empty text must still be a value.
  for (std::uint32_t r = 0; r < constants.size(); ++r) {
    const CellContent& c = e.content(CellCoord{SheetId{0}, r, 0});
    ASSERT_NE(c.if_value(), nullptr) << r;
    EXPECT_EQ(*c.if_value(), constants[r]) << r;
  }
  EXPECT_EQ(e.value(at("B1")), Value::from_text("x" + std::string(100, 'y')));
  // SEQUENCE(3) in C1 fills C1:C3. C2 holds no constant or formula, only a spilled content that
  // points back to its anchor C1.
  EXPECT_TRUE(e.content(at("C2")).is_spilled());
  EXPECT_EQ(e.content(at("C2")).if_spilled()->anchor, at("C1"));
  EXPECT_EQ(e.value(at("C3")), Value::number(3));
  // Emptying a cell, then storing a formula and a constant over one another.
  ASSERT_TRUE(e.clear(at("A4")));
  // The cleared A4 joins as empty text, leaving the y's alone.
  EXPECT_EQ(e.value(at("B1")), Value::from_text(std::string(100, 'y')));
  test::put(e, "A5", "=1+1");
  test::put(e, "A5", "z");
  // A4 is still empty, so B1 shows just the constant that replaced the formula in A5.
  EXPECT_EQ(e.value(at("B1")), Value::from_text("z"));
}

}  // namespace
}  // namespace engine_formula
