// Sheets in the engine: adding, removing, restoring, renaming, moving and
// duplicating, the formula texts they rewrite, 3-D spans that follow the tab
// order, and formulas that wait for a sheet name and come alive when it
// appears (with their values reported).
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine_formula/value/text.h"
#include "engine_test_util.h"

namespace engine_formula {
namespace {

using test::at;
using test::contains;
using test::err;
using test::num;
using test::put;
using test::text;

constexpr SheetId S0{0}, S1{1}, S2{2};

// Sheet1, Sheet2, Sheet3 with A1 = 1, 10, 100.
Engine three_sheets() {
  Engine e;
  EXPECT_TRUE(e.add_sheet("Sheet2").has_value());
  EXPECT_TRUE(e.add_sheet("Sheet3").has_value());
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(e.set_input(at("A1", SheetId{i}), std::to_string(i == 0 ? 1 : i == 1 ? 10 : 100)));
  }
  return e;
}

TEST(SheetOpsTest, ErrorsAndIds) {
  Engine e;
  EXPECT_EQ(e.remove_sheet(S0).error().fmt(), "a workbook needs at least one sheet");
  auto dup = e.add_sheet("sheet1");
  ASSERT_FALSE(dup.has_value());
  EXPECT_EQ(dup.error().fmt(), "a sheet named `sheet1` already exists");
  ASSERT_TRUE(e.add_sheet("Sheet2").has_value());
  ASSERT_TRUE(e.remove_sheet(S0).has_value());
  EXPECT_EQ(e.remove_sheet(S1).error().fmt(), "a workbook needs at least one sheet");
  EXPECT_EQ(e.remove_sheet(S0).error().fmt(), "unknown sheet SheetId(0)");
  auto again = e.add_sheet("sheet1");  // the removed name no longer blocks
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->sheet, S2);
  EXPECT_EQ(e.move_sheet(S1, 2).error().fmt(), "sheet position 2 out of range");
  EXPECT_EQ(e.restore_sheet(S1, "X", 0).error().fmt(), "unknown sheet SheetId(1)");
  EXPECT_EQ(e.restore_sheet(S0, "X", 3).error().fmt(), "sheet position 3 out of range");
  EXPECT_EQ(e.restore_sheet(S0, "SHEET2", 0).error().fmt(), "a sheet named `SHEET2` already exists");
  ASSERT_TRUE(e.restore_sheet(S0, "Back", 2).has_value());  // the end is allowed
  EXPECT_EQ(e.sheet_order().back(), S0);
  EXPECT_EQ(e.rename_sheet(S1, "back").error().fmt(), "a sheet named `back` already exists");
}

TEST(SheetOpsTest, RemovalRewritesReferencesSpansAndNames) {
  Engine e = three_sheets();
  put(e, "B1", "=Sheet2!A1+1");
  put(e, "B2", "=SUM(Sheet1:Sheet3!A1)");
  put(e, "B3", "=SUM(Sheet3:Sheet1!A1)");
  put(e, "B4", "=SUM(Sheet2:Sheet3!A1)");
  put(e, "B5", "=Wide");
  ASSERT_TRUE(e.insert_name(0, "Wide", NameScope::workbook(), "=Sheet3!A1").has_value());
  ASSERT_TRUE(e.insert_name(1, "Mine", NameScope::sheet_scope(S2), "=1").has_value());
  EXPECT_EQ(e.value(at("B2")), num(111));

  auto r = e.remove_sheet(S2);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(text(e, at("B1")), "=Sheet2!A1+1");
  EXPECT_EQ(text(e, at("B2")), "=SUM(Sheet1:Sheet2!A1)");
  EXPECT_EQ(text(e, at("B3")), "=SUM(Sheet1:Sheet2!A1)");
  EXPECT_EQ(text(e, at("B4")), "=SUM(Sheet2!A1)");
  EXPECT_EQ(e.value(at("B2")), num(11));
  EXPECT_EQ(e.value(at("B5")), err(ErrorKind::Ref));
  EXPECT_EQ(e.names().size(), 1u);
  EXPECT_EQ(e.names()[0].text, "#REF!");
  for (const char* c : {"B2", "B3", "B4", "B5"}) EXPECT_TRUE(contains(r->changed, at(c))) << c;

  ASSERT_TRUE(e.remove_sheet(S1).has_value());
  EXPECT_EQ(text(e, at("B1")), "=#REF!+1");
  EXPECT_EQ(text(e, at("B4")), "=SUM(#REF!)");
  EXPECT_EQ(e.value(at("B1")), err(ErrorKind::Ref));
}

TEST(SheetOpsTest, RemovingAMiddleSheetKeepsTheSpanText) {
  Engine e = three_sheets();
  put(e, "B1", "=SUM(Sheet1:Sheet3!A1)");
  auto r = e.remove_sheet(S1);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(text(e, at("B1")), "=SUM(Sheet1:Sheet3!A1)");
  EXPECT_EQ(e.value(at("B1")), num(101));
  EXPECT_TRUE(contains(r->changed, at("B1")));
}

TEST(SheetOpsTest, RenameRewritesTextAndCaseOnlyChangesNothing) {
  Engine e = three_sheets();
  ASSERT_TRUE(e.rename_sheet(S1, "Data").has_value());
  put(e, "B1", "=Data!A1");
  ASSERT_TRUE(e.set_input(at("B2", S2), "=SUM(Data:Sheet3!A1)").has_value());
  put(e, "B3", "=A1");
  auto same = e.rename_sheet(S1, "DATA");
  ASSERT_TRUE(same.has_value());
  EXPECT_TRUE(same->rewritten.empty());
  EXPECT_EQ(e.sheet_name(S1), "DATA");
  EXPECT_EQ(text(e, at("B1")), "=Data!A1");

  auto r = e.rename_sheet(S1, "Input");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->rewritten, (std::vector<CellCoord>{at("B1"), at("B2", S2)}));
  EXPECT_EQ(text(e, at("B1")), "=Input!A1");
  EXPECT_EQ(text(e, at("B2", S2)), "=SUM(Input:Sheet3!A1)");
  // Still connected: an edit on the renamed sheet reaches both.
  auto edit = e.set_input(at("A1", S1), "20");
  ASSERT_TRUE(edit.has_value());
  EXPECT_EQ(e.value(at("B1")), num(20));
  EXPECT_EQ(e.value(at("B2", S2)), num(120));
}

// A rewritten text must load back as the tree it was printed from: entered
// again it gives the same text and value. Sheet2 is renamed; Data does not
// exist, so a span to it can end up with both ends on one sheet, and the
// empty name is a name like any other.
TEST(SheetOpsTest, RenamedTextsReadBackAsTheirTrees) {
  struct Case {
    const char* new_name;
    const char* formula;
    const char* expected;
  };
  const Case cases[] = {
      {"data", "=SUM(Sheet2:Data!A1)", "=SUM(data!A1)"},
      {"Data", "=SUM(Data:Sheet2!A1)", "=SUM(Data!A1)"},
      {"", "=Sheet2!A1+1", "=''!A1+1"},
      {"", "=SUM(Sheet2!A1:B2)", "=SUM(''!A1:B2)"},
      {"", "=Sheet2!Tax*2", "=''!Tax*2"},
      {"", "=SUM(Sheet2:Sheet3!A1)", "=SUM(':Sheet3'!A1)"},
      {"", "=SUM(Sheet1:Sheet2!A1)", "=SUM('Sheet1:'!A1)"},
      {"", "=SUM(Sheet2:Data!A1)", "=SUM(':Data'!A1)"},
  };
  for (const Case& c : cases) {
    Engine e = three_sheets();
    put(e, "B1", c.formula);
    ASSERT_TRUE(e.insert_name(0, "Span", NameScope::workbook(), c.formula).has_value());
    ASSERT_TRUE(e.rename_sheet(S1, c.new_name).has_value()) << c.formula;
    const std::string stored = text(e, at("B1"));
    EXPECT_EQ(stored, c.expected) << c.formula;
    EXPECT_EQ(e.names()[0].text, stored.substr(1)) << c.formula;
    put(e, "C1", stored);
    EXPECT_EQ(text(e, at("C1")), stored) << c.formula;
    EXPECT_EQ(e.value(at("C1")), e.value(at("B1"))) << c.formula;
  }
}

// Formulas that name a sheet that does not exist yet get their value (and
// their dependencies) as soon as the sheet appears, whichever way it appears,
// and the operation reports the cells whose values changed.
TEST(SheetOpsTest, WaitingFormulasComeAliveAndAreReported) {
  const char* formulas[] = {"=Later!A1+1", "=Later!Rate+1", "=SUM(Sheet1:Later!A1)+1"};
  enum class How { Add, Rename, Restore };
  for (const char* formula : formulas) {
    for (How how : {How::Add, How::Rename, How::Restore}) {
      SCOPED_TRACE(std::string(formula) + " way " + std::to_string(static_cast<int>(how)));
      Engine e;
      ASSERT_TRUE(e.add_sheet("Gone").has_value());
      ASSERT_TRUE(e.remove_sheet(S1).has_value());
      ASSERT_TRUE(e.insert_name(0, "Rate", NameScope::workbook(), "=Later!$A$1").has_value());
      put(e, "B1", formula);
      const Value before = e.value(at("B1"));
      std::vector<CellCoord> reported;
      SheetId later{};
      if (how == How::Add) {
        auto r = e.add_sheet("later");
        ASSERT_TRUE(r.has_value());
        later = r->sheet;
        reported = r->recalc.changed;
      } else if (how == How::Rename) {
        later = e.add_sheet("Tmp")->sheet;
        auto r = e.rename_sheet(later, "LATER");
        ASSERT_TRUE(r.has_value());
        reported = r->recalc.changed;
      } else {
        later = S1;
        auto r = e.restore_sheet(S1, "Later", 1);
        ASSERT_TRUE(r.has_value());
        reported = r->changed;
      }
      EXPECT_EQ(e.value(at("B1")), num(1));
      EXPECT_EQ(reported, before != num(1) ? std::vector<CellCoord>{at("B1")}
                                           : std::vector<CellCoord>{});
      auto edit = e.set_input(CellCoord{later, 0, 0}, "41");
      ASSERT_TRUE(edit.has_value());
      EXPECT_EQ(e.value(at("B1")), num(42));
      EXPECT_TRUE(contains(edit->changed, at("B1")));
    }
  }
}

TEST(SheetOpsTest, AddReportsValueChangesNotOnlyTextChanges) {
  Engine e;
  put(e, "B1", "=ISREF(Later!A1)");
  put(e, "B2", "=SUM(Sheet1:Later!C1)");
  put(e, "C1", "3");
  const Value before = e.value(at("B1"));
  auto r = e.add_sheet("Later");
  ASSERT_TRUE(r.has_value());
  EXPECT_NE(e.value(at("B1")), before);
  EXPECT_TRUE(contains(r->recalc.changed, at("B1")));
  ASSERT_TRUE(e.set_input(at("C1", r->sheet), "4").has_value());
  EXPECT_EQ(e.value(at("B2")), num(7));
}

// A sheet operation registers again every formula that waits for a sheet
// name or spans sheets, but reports only the cells whose values changed:
// B1 spans Sheet1:Sheet3, B2 and B3 wait for "Later" (B2 keeps its value 0
// when an empty Later appears, B3 does not).
TEST(SheetOpsTest, OperationsReportOnlyCellsWhoseValuesChanged) {
  enum class Op { Add, Restore, Rename, MoveEmptyIn, MoveOut, Duplicate };
  struct Case {
    const char* desc;
    Op op;
    std::vector<const char*> expected;  // on Sheet1; the copy's own cells are checked apart
  };
  const Case cases[] = {
      {"add Later at the end", Op::Add, {"B3"}},
      {"restore a removed sheet as Later", Op::Restore, {"B3"}},
      {"rename a sheet to Later", Op::Rename, {"B3"}},
      {"move an empty sheet into the span", Op::MoveEmptyIn, {}},
      {"move Sheet2 out of the span", Op::MoveOut, {"B1"}},
      {"duplicate Sheet3 as Later", Op::Duplicate, {"B2", "B3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    Engine e = three_sheets();
    // Sheets 3 (empty) and 4 (removed) exist before the formulas do.
    const SheetId empty = e.add_sheet("Empty")->sheet;
    const SheetId gone = e.add_sheet("Gone")->sheet;
    ASSERT_TRUE(e.remove_sheet(gone).has_value());
    put(e, "B1", "=SUM(Sheet1:Sheet3!A1)");
    put(e, "B2", "=IFERROR(Later!A1,0)");
    put(e, "B3", "=ISREF(Later!A1)");
    put(e, "B4", "=A1*2");
    ASSERT_TRUE(e.set_input(at("B1", S2), "=A1+1").has_value());
    std::vector<CellCoord> reported;
    std::optional<SheetId> copy;
    switch (c.op) {
      case Op::Add:
        reported = e.add_sheet("Later")->recalc.changed;
        break;
      case Op::Restore:
        reported = e.restore_sheet(gone, "Later", 4)->changed;
        break;
      case Op::Rename:
        reported = e.rename_sheet(empty, "Later")->recalc.changed;
        break;
      case Op::MoveEmptyIn:
        reported = e.move_sheet(empty, 1)->changed;
        break;
      case Op::MoveOut:
        reported = e.move_sheet(S1, 3)->changed;
        break;
      case Op::Duplicate: {
        auto added = e.duplicate_sheet(S2, "Later");
        ASSERT_TRUE(added.has_value());
        copy = added->sheet;
        reported = added->recalc.changed;
        break;
      }
    }
    std::vector<CellCoord> expected;
    for (const char* a1 : c.expected) expected.push_back(at(a1));
    // The copy's formulas gained their values (its constants are contents,
    // not results of the recalculation).
    if (copy) expected.push_back(at("B1", *copy));
    EXPECT_EQ(reported, expected);
  }
}

TEST(SheetOpsTest, MovingIntoAndOutOfASpanChangesItsSheets) {
  Engine e = three_sheets();
  ASSERT_TRUE(e.add_sheet("Outside").has_value());
  ASSERT_TRUE(e.set_input(at("A1", SheetId{3}), "1000").has_value());
  put(e, "B1", "=SUM(Sheet1:Sheet3!A1)");
  EXPECT_EQ(e.value(at("B1")), num(111));
  auto in = e.move_sheet(SheetId{3}, 1);  // Sheet1, Outside, Sheet2, Sheet3
  ASSERT_TRUE(in.has_value());
  EXPECT_EQ(e.value(at("B1")), num(1111));
  EXPECT_TRUE(contains(in->changed, at("B1")));
  EXPECT_EQ(text(e, at("B1")), "=SUM(Sheet1:Sheet3!A1)");
  ASSERT_TRUE(e.insert_name(0, "Span", NameScope::workbook(), "=Sheet1:Sheet3!$A$1").has_value());
  put(e, "B2", "=SUM(Span)");
  ASSERT_TRUE(e.move_sheet(S1, 3).has_value());  // Sheet1, Outside, Sheet3, Sheet2
  EXPECT_EQ(e.value(at("B1")), num(1101));
  ASSERT_TRUE(e.set_input(at("A1", S1), "5").has_value());
  EXPECT_EQ(e.value(at("B1")), num(1101));
  // Both follow the new span (B2 through its name): Outside is inside it,
  // Sheet2 is not.
  ASSERT_TRUE(e.set_input(at("A1", SheetId{3}), "2000").has_value());
  EXPECT_EQ(e.value(at("B1")), num(2101));
  const std::vector<RangeRef> spanned = e.precedents(at("B2"));
  EXPECT_EQ(spanned.size(), 3u);
  EXPECT_TRUE(std::find(spanned.begin(), spanned.end(), RangeRef(SheetId{3}, 0, 0, 0, 0)) != spanned.end());
  EXPECT_TRUE(std::find(spanned.begin(), spanned.end(), RangeRef(S1, 0, 0, 0, 0)) == spanned.end());
}

TEST(SheetOpsTest, DuplicateCopiesContentsNamesHiddenRowsAndJoinsSpans) {
  Engine e;
  ASSERT_TRUE(e.add_sheet("Sheet2").has_value());
  put(e, "A1", "2");
  put(e, "A2", "3");
  put(e, "B1", "=Sheet1!A1+A2");
  put(e, "B2", "=Local*10");
  ASSERT_TRUE(e.insert_name(0, "Local", NameScope::sheet_scope(S0), "=Sheet1!$A$1").has_value());
  ASSERT_TRUE(e.set_row_hidden(S0, 4, RowHidden::Manual).has_value());
  ASSERT_TRUE(e.set_input(at("C1", S1), "=SUM(Sheet1:Sheet2!A1)").has_value());

  auto r = e.duplicate_sheet(S0, "Copy");
  ASSERT_TRUE(r.has_value());
  const SheetId copy = r->sheet;
  EXPECT_EQ(e.sheet_order()[1], copy);
  EXPECT_EQ(text(e, at("B1", copy)), "=Copy!A1+A2");
  EXPECT_EQ(e.value(at("B1", copy)), num(5));
  EXPECT_EQ(e.row_hidden(copy, 4), RowHidden::Manual);
  const NameEntry* local = e.find_name("Local", NameScope::sheet_scope(copy));
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->text, "Copy!$A$1");
  EXPECT_EQ(e.value(at("C1", S1)), num(4));
  EXPECT_TRUE(contains(r->recalc.changed, at("C1", S1)));
  ASSERT_TRUE(e.set_input(at("A1", copy), "7").has_value());
  EXPECT_EQ(e.value(at("B2", copy)), num(70));
  EXPECT_EQ(e.value(at("B2")), num(20));
  EXPECT_EQ(e.value(at("C1", S1)), num(9));
  EXPECT_EQ(e.duplicate_sheet(S0, "copy").error().fmt(), "a sheet named `copy` already exists");
}

}  // namespace
}  // namespace engine_formula

namespace engine_formula {
namespace {

// Random adds, renames, removals and restores against the sheet records
// searched from the front: the sheet found for each spelling must be the
// first live sheet of that name, and formulas naming it must read it.
// The sheets of another workbook: formulas read their constants (a formula
// that waited for one reads it once it comes, a 3-D span covers that
// workbook's sheets, an uncached cell is empty), but they are no sheets of
// the workbook: outside the tab order, unnamed to callers, and every edit or
// sheet operation on them is refused while edits elsewhere leave their
// references alone.
TEST(SheetOpsTest, OtherWorkbooksSheetsAreReadNeverEdited) {
  Engine e;
  put(e, "A1", "='[1]Prices'!B2*2");
  put(e, "A2", "=SUM('[1]Prices:Costs'!A1)+'[1]Prices'!Z9");
  put(e, "A3", "='[2]Prices'!A1");
  // As files write them: unquoted.
  put(e, "B1", "=[1]Prices!B2*2");
  put(e, "B2", "=SUM([1]Prices:Costs!A1)+[1]Prices!Z9");
  EXPECT_EQ(e.value(at("A1")), err(ErrorKind::Ref));
  using Cells = std::vector<Engine::ExternalCell>;
  auto prices = e.add_external_sheet("[1]Prices", Cells{{1, 1, num(21)}, {0, 0, num(5)}, {MAX_ROWS, 0, num(9)},
                                                        {2, 2, num(std::numeric_limits<double>::infinity())}});
  ASSERT_TRUE(prices) << prices.error().fmt();
  EXPECT_TRUE(contains(prices->recalc.changed, at("A1")));
  ASSERT_TRUE(e.add_external_sheet("[1]Mid", Cells{{0, 0, num(100)}}));
  ASSERT_TRUE(e.add_external_sheet("[1]Costs", Cells{{0, 0, num(7)}}));
  ASSERT_TRUE(e.add_external_sheet("[2]Other", Cells{{0, 0, num(1000)}}));
  EXPECT_EQ(e.add_external_sheet("[1]PRICES", {}).error().fmt(), "a sheet named `[1]PRICES` already exists");
  EXPECT_EQ(e.add_sheet("[1]costs").error().fmt(), "a sheet named `[1]costs` already exists");
  EXPECT_EQ(e.value(at("A1")), num(42));
  EXPECT_EQ(e.value(at("A2")), num(112));
  EXPECT_EQ(e.value(at("B1")), num(42));
  EXPECT_EQ(e.value(at("B2")), num(112));
  EXPECT_EQ(e.value(at("A3")), err(ErrorKind::Ref));
  EXPECT_EQ(e.value(CellCoord{prices->sheet, 2, 2}), err(ErrorKind::Num));

  const SheetId ext = prices->sheet;
  EXPECT_EQ(e.sheet_order().size(), 1u);
  EXPECT_EQ(e.sheet_name(ext), std::nullopt);
  EXPECT_EQ(e.sheet_position(ext), std::nullopt);
  const std::string unknown = "unknown sheet " + ext.debug();
  EXPECT_EQ(e.set_input(CellCoord{ext, 0, 0}, "1").error().fmt(), unknown);
  EXPECT_EQ(e.insert_rows(ext, 0, 1).error().fmt(), unknown);
  EXPECT_EQ(e.set_row_hidden(ext, 0, RowHidden::Manual).error().fmt(), unknown);
  EXPECT_EQ(e.rename_sheet(ext, "X").error().fmt(), unknown);
  EXPECT_EQ(e.move_sheet(ext, 0).error().fmt(), unknown);
  EXPECT_EQ(e.duplicate_sheet(ext, "X").error().fmt(), unknown);
  EXPECT_EQ(e.remove_sheet(ext).error().fmt(), unknown);
  EXPECT_EQ(e.insert_name(0, "N", NameScope::sheet_scope(ext), "=1").error().fmt(), unknown);
  EXPECT_EQ(e.value(CellCoord{ext, 1, 1}), num(21));

  // Lines inserted, and the workbook's sheets renamed (one of them named
  // like the end of the span), leave them alone.
  auto costs = e.add_sheet("Costs");
  ASSERT_TRUE(costs);
  ASSERT_TRUE(e.insert_rows(S0, 0, 1));
  ASSERT_TRUE(e.rename_sheet(S0, "Mine"));
  ASSERT_TRUE(e.rename_sheet(costs->sheet, "Spent"));
  EXPECT_EQ(text(e, at("A2")), "='[1]Prices'!B2*2");
  EXPECT_EQ(text(e, at("A3")), "=SUM('[1]Prices:Costs'!A1)+'[1]Prices'!Z9");
  EXPECT_EQ(e.value(at("A2")), num(42));
  EXPECT_EQ(e.value(at("A3")), num(112));
}

TEST(SheetLookup, RandomSheetEditsFindTheFirstLiveSheetOfTheName) {
  const std::vector<std::string> spellings = {"Data", "DATA", "Ölfeld", "ölFELD", "Sheet1", "s2"};
  for (unsigned seed = 1; seed <= 25; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    Engine e;
    for (int step = 0; step < 50; ++step) {
      const std::string& name = spellings[pick(spellings.size())];
      const std::size_t op = pick(8);
      const auto count = static_cast<std::uint32_t>(e.sheets().size());
      const SheetId any{static_cast<std::uint32_t>(pick(count))};
      if (op < 3) {
        (void)e.add_sheet(name);
      } else if (op < 5) {
        (void)e.rename_sheet(any, name);
      } else if (op < 7) {
        (void)e.remove_sheet(any);
      } else {
        (void)e.restore_sheet(any, name, 0);
      }
      for (const std::string& n : spellings) {
        std::optional<SheetId> first;
        for (std::uint32_t i = 0; i < e.sheets().size() && !first; ++i) {
          if (!e.sheets()[i].removed && value::name_eq(e.sheets()[i].name, n)) first = SheetId{i};
        }
        ASSERT_EQ(e.sheet_id(n), first) << seed << " " << step << " " << n;
      }
    }
    // A formula naming each live sheet reads that sheet's cell.
    for (std::uint32_t i = 0; i < e.sheets().size(); ++i) {
      if (e.sheets()[i].removed) continue;
      ASSERT_TRUE(e.set_input(CellCoord{SheetId{i}, 0, 0}, std::to_string(i + 10)));
    }
    for (std::uint32_t i = 0; i < e.sheets().size(); ++i) {
      if (e.sheets()[i].removed) continue;
      const std::string text = "='" + e.sheets()[i].name + "'!A1";
      ASSERT_TRUE(e.set_input(CellCoord{SheetId{i}, 5, 5}, text));
      EXPECT_EQ(e.value(CellCoord{SheetId{i}, 5, 5}), Value::number(i + 10)) << seed << " " << text;
    }
  }
}

}  // namespace
}  // namespace engine_formula
