// Structural edits in the engine: bounds and their errors, contents, values
// and hidden rows that move, formulas and names rewritten, spills laid again,
// batches, and the general rewriting service.
#include <gtest/gtest.h>

#include <functional>

#include "engine_test_util.h"

namespace engine_formula {
namespace {

using test::at;
using test::contains;
using test::err;
using test::num;
using test::put;
using test::text;

constexpr SheetId S0{0};
using Kind = StructuralOp::Kind;

TEST(StructuralTest, BoundsAreCheckedBeforeAnythingChanges) {
  Engine e;
  ASSERT_TRUE(e.set_input(CellCoord{S0, LAST_ROW, 0}, "1").has_value());
  put(e, "B1", "=A1048576");
  const char* kRange = "cell coordinate out of range";
  struct Case {
    const char* desc;
    std::expected<Recalc, EngineError> r;
  } cases[] = {
      {"insert pushes a constant off", e.insert_rows(S0, 5, 1)},
      {"delete past the end", e.delete_rows(S0, 1'048'570, 10)},
      {"at past the last row", e.delete_rows(S0, MAX_ROWS, 1)},
      {"column at past the end", e.insert_cols(S0, MAX_COLS, 1)},
      {"band bound past the last column", e.shift_cells(S0, {Kind::InsertRows, 0, 1}, 0, MAX_COLS)},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.r.has_value()) << c.desc;
    EXPECT_EQ(c.r.error().fmt(), kRange) << c.desc;
  }
  EXPECT_EQ(text(e, at("B1")), "=A1048576");
  EXPECT_EQ(e.value(at("B1")), num(1));
  EXPECT_EQ(e.insert_rows(SheetId{4}, 0, 1).error().fmt(), "unknown sheet SheetId(4)");
  auto zero = e.insert_rows(S0, LAST_ROW, 0);
  ASSERT_TRUE(zero.has_value());
  EXPECT_TRUE(zero->empty());
  auto ok = e.delete_rows(S0, 1'048'570, 6);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(text(e, at("B1")), "=#REF!");
}

TEST(StructuralTest, SpilledCellsDoNotBlockAnInsert) {
  Engine e;
  const CellCoord anchor{S0, LAST_ROW - 1, 0}, last{S0, LAST_ROW, 0};
  ASSERT_TRUE(e.set_input(anchor, "={1;2}").has_value());
  ASSERT_TRUE(e.content(last).is_spilled());
  auto r = e.insert_rows(S0, 0, 1);
  ASSERT_TRUE(r.has_value());
  // The anchor moved to the last row, where its array no longer fits.
  EXPECT_TRUE(e.content(last).is_formula());
  EXPECT_EQ(e.value(last), err(ErrorKind::Spill));
  EXPECT_TRUE(e.content(anchor).is_empty());
  EXPECT_TRUE(contains(r->changed, anchor));
  EXPECT_TRUE(contains(r->changed, last));
}

TEST(StructuralTest, DeleteRowsMovesContentsAndRewritesFormulas) {
  Engine e;
  for (int r = 1; r <= 10; ++r) put(e, "A" + std::to_string(r), std::to_string(r));
  put(e, "C1", "=SUM(A1:A10)");
  put(e, "C2", "=A6");
  put(e, "C3", "=A9*2");
  auto r = e.delete_rows(S0, 4, 3);  // rows 5 to 7
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(text(e, at("C1")), "=SUM(A1:A7)");
  EXPECT_EQ(text(e, at("C2")), "=#REF!");
  EXPECT_EQ(text(e, at("C3")), "=A6*2");
  EXPECT_EQ(e.value(at("A6")), num(9));
  EXPECT_EQ(e.value(at("A8")), Value());
  EXPECT_EQ(e.value(at("C1")), num(55 - 5 - 6 - 7));
  EXPECT_EQ(e.value(at("C3")), num(18));
  for (const char* c : {"A5", "A6", "A7", "A10", "C1", "C2"}) EXPECT_TRUE(contains(r->changed, at(c))) << c;
  // The rewritten formulas still depend on their moved cells.
  ASSERT_TRUE(e.set_input(at("A6"), "100").has_value());
  EXPECT_EQ(e.value(at("C3")), num(200));
}

TEST(StructuralTest, MovedFormulasKeepTheirValuesAndRegistrations) {
  Engine e;
  put(e, "A1", "2");
  put(e, "A2", "=A1*3");
  put(e, "A3", "=A2+1");
  ASSERT_TRUE(e.insert_rows(S0, 1, 2).has_value());
  EXPECT_EQ(text(e, at("A4")), "=A1*3");
  EXPECT_EQ(text(e, at("A5")), "=A4+1");
  EXPECT_EQ(e.value(at("A5")), num(7));
  EXPECT_TRUE(e.content(at("A2")).is_empty());
  EXPECT_FALSE(e.graph().is_formula(at("A2")));
  ASSERT_TRUE(e.set_input(at("A1"), "10").has_value());
  EXPECT_EQ(e.value(at("A5")), num(31));
  // Columns, with a reference from another sheet.
  auto other = e.add_sheet("Other");
  ASSERT_TRUE(other.has_value());
  ASSERT_TRUE(e.set_input(at("A1", other->sheet), "=Sheet1!C1+Sheet1!A1").has_value());
  put(e, "C1", "5");
  ASSERT_TRUE(e.delete_cols(S0, 1, 1).has_value());
  EXPECT_EQ(text(e, at("A1", other->sheet)), "=Sheet1!B1+Sheet1!A1");
  EXPECT_EQ(e.value(at("A1", other->sheet)), num(15));
}

TEST(StructuralTest, HiddenRowsFollowUnbandedRowEditsOnly) {
  struct Case {
    const char* desc;
    std::uint32_t hidden;
    std::function<std::expected<Recalc, EngineError>(Engine&)> edit;
    std::optional<std::uint32_t> after;
  } cases[] = {
      {"insert two at 2", 9, [](Engine& e) { return e.insert_rows(S0, 2, 2); }, 11},
      {"delete 8..10", 9, [](Engine& e) { return e.delete_rows(S0, 8, 3); }, std::nullopt},
      {"delete before", 9, [](Engine& e) { return e.delete_rows(S0, 0, 1); }, 8},
      {"insert columns", 9, [](Engine& e) { return e.insert_cols(S0, 0, 1); }, 9},
      {"banded shift", 9,
       [](Engine& e) { return e.shift_cells(S0, {Kind::InsertRows, 0, 1}, 5, 2); }, 9},
  };
  for (const Case& c : cases) {
    Engine e;
    ASSERT_TRUE(e.set_row_hidden(S0, c.hidden, RowHidden::Filtered).has_value());
    ASSERT_TRUE(c.edit(e).has_value()) << c.desc;
    const auto& rows = e.sheet(S0)->hidden_rows();
    if (c.after) {
      EXPECT_EQ(rows.size(), 1u) << c.desc;
      EXPECT_EQ(e.row_hidden(S0, *c.after), RowHidden::Filtered) << c.desc;
    } else {
      EXPECT_TRUE(rows.empty()) << c.desc;
    }
  }
}

TEST(StructuralTest, BandedShiftMovesOnlyTheBand) {
  Engine e;
  for (const char* c : {"B1", "C1", "F1", "G1"}) put(e, c, "1");
  put(e, "H1", "=SUM(C1:F1)");
  ASSERT_TRUE(e.shift_cells(S0, {Kind::InsertRows, 0, 1}, 5, 2).has_value());
  EXPECT_FALSE(e.content(at("B1")).is_empty());
  EXPECT_FALSE(e.content(at("G1")).is_empty());
  EXPECT_TRUE(e.content(at("C1")).is_empty());
  EXPECT_FALSE(e.content(at("C2")).is_empty());
  EXPECT_FALSE(e.content(at("F2")).is_empty());
  EXPECT_EQ(text(e, at("H1")), "=SUM(C2:F2)");
  EXPECT_EQ(e.value(at("H1")), num(2));
}

TEST(StructuralTest, NamesFollowByScope) {
  Engine e;
  ASSERT_TRUE(e.insert_name(0, "Local", NameScope::sheet_scope(S0), "=A1").has_value());
  ASSERT_TRUE(e.insert_name(1, "Book", NameScope::workbook(), "=A1").has_value());
  ASSERT_TRUE(e.insert_name(2, "Pinned", NameScope::workbook(), "=Sheet1!$A$1").has_value());
  put(e, "C5", "=Pinned");
  put(e, "A1", "7");
  ASSERT_TRUE(e.insert_rows(S0, 0, 1).has_value());
  EXPECT_EQ(e.find_name("Local", NameScope::sheet_scope(S0))->text, "A2");
  EXPECT_EQ(e.find_name("Book", NameScope::workbook())->text, "A1");
  EXPECT_EQ(e.find_name("Pinned", NameScope::workbook())->text, "Sheet1!$A$2");
  EXPECT_EQ(e.value(at("C6")), num(7));
  ASSERT_TRUE(e.set_input(at("A2"), "8").has_value());
  EXPECT_EQ(e.value(at("C6")), num(8));
}

TEST(StructuralTest, SpillsAreClearedAndLaidAgain) {
  Engine e;
  put(e, "B2", "={1,2,3}");
  ASSERT_TRUE(e.content(at("D2")).is_spilled());
  auto r = e.insert_cols(S0, 0, 1);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(e.spill_range(at("C2")), RangeRef(S0, 1, 2, 1, 4));
  EXPECT_EQ(e.value(at("E2")), num(3));
  EXPECT_TRUE(e.content(at("B2")).is_empty());
  EXPECT_TRUE(contains(r->changed, at("B2")));
  EXPECT_TRUE(contains(r->changed, at("E2")));
}

TEST(StructuralTest, BatchReturnsTheEditListAndRecalculatesAtTheEnd) {
  Engine e;
  put(e, "A1", "1");
  put(e, "A2", "=A1+1");
  e.begin_batch();
  auto r = e.insert_rows(S0, 0, 1);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->changed, (std::vector<CellCoord>{at("A1"), at("A2"), at("A3")}));
  ASSERT_TRUE(e.set_input(at("A2"), "5").has_value());
  e.end_batch();
  EXPECT_EQ(e.value(at("A3")), num(6));
  // Inside a batch reregister defers everything.
  e.begin_batch();
  EXPECT_TRUE(e.reregister({at("A3")}).empty());
  EXPECT_EQ(e.end_batch().changed, std::vector<CellCoord>{});
}

// A name that is a union: split at the commas between its references only,
// never at one inside a quoted sheet name or a structured reference.
TEST(RewriteTest, NameFormulaUnionSplitsAtItsOwnCommas) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"=A1,B2:C3", "A1,B2:C3"},
      {"='a,b'!A1,'it''s'!B2", "'a,b'!A1,'it''s'!B2"},
      {"=Table1[[#Headers],[x]],B1", "Table1[[#Headers],[x]],B1"},
  };
  for (const auto& [text, printed] : cases) {
    auto parsed = engine::parse_name_formula(text);
    ASSERT_TRUE(parsed.has_value()) << text;
    EXPECT_EQ(engine::name_formula_text(*parsed), printed) << text;
  }
}

TEST(RewriteTest, MapExprReplacesTopDownAndSkipsReplacedChildren) {
  auto parsed = engine::parse_name_formula("=SUM(A1,B2:C3)+-D4");
  ASSERT_TRUE(parsed.has_value());
  int seen_refs = 0;
  const Expr out = engine::map_expr(*parsed, [&](const Expr& n) -> std::optional<Expr> {
    if (n.is<Reference>()) {
      ++seen_refs;
      return Expr::number(1);
    }
    if (const auto* c = n.as<Expr::Call>(); c && c->args.size() == 2) return Expr::number(9);
    return std::nullopt;
  });
  EXPECT_EQ(out.to_string(), "9+-1");
  EXPECT_EQ(seen_refs, 1);
  EXPECT_TRUE(out.references().empty());
}

TEST(RewriteTest, OneSheetRewriteLeavesNamesAndPassesCells) {
  Engine e;
  auto other = e.add_sheet("Other");
  ASSERT_TRUE(other.has_value());
  ASSERT_TRUE(e.move_sheet(other->sheet, 0).has_value());
  ASSERT_TRUE(e.insert_name(0, "N", NameScope::workbook(), "=Old").has_value());
  put(e, "B3", "=Old+1");
  ASSERT_TRUE(e.set_input(at("A1", other->sheet), "=Old").has_value());
  std::vector<CellCoord> cells;
  const transform::NodeRewrite rename = [&](const Expr& n, const CellCoord& c) -> std::optional<Expr> {
    if (const auto* name = n.as<Expr::Name>(); name && name->name == "Old") {
      cells.push_back(c);
      return Expr::number(2);
    }
    return std::nullopt;
  };
  (void)e.rewrite_formulas(true, S0, rename);
  EXPECT_EQ(text(e, at("B3")), "=2+1");
  EXPECT_EQ(e.value(at("B3")), num(3));
  EXPECT_EQ(text(e, at("A1", other->sheet)), "=Old");
  EXPECT_EQ(e.names()[0].text, "Old");
  cells.clear();
  (void)e.rewrite_formulas_with(rename);
  EXPECT_EQ(e.names()[0].text, "2");
  // The workbook-scoped name is seen at A1 of the first sheet in tab order.
  EXPECT_TRUE(contains(cells, CellCoord{other->sheet, 0, 0}));
}

}  // namespace
}  // namespace engine_formula
