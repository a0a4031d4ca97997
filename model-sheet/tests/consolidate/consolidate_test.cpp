// Consolidation: the summary functions, input texts, label slots (the index
// against the plain scan) and the plan with labels, positions, links and its
// bounds.
#include "model_sheet/consolidate/consolidate.h"

#include <gtest/gtest.h>

#include <random>

#include "codec/json.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

using consolidate::ConsolidateFunction;
using consolidate::ConsolidateSpec;
using consolidate::Entry;
using engine_formula::ErrorKind;
using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
using engine_formula::Value;
using F = ConsolidateFunction;
// Tests consolidation from the inside out: summary functions on plain values, the input text of a
// result, label slots, and finally whole plans made by a workbook. A plan is a list of entries,
// each with a row, a column and an input text, and the tests flatten it to one string, which pins
// the order as well as the content. Sources mostly sit on added sheets and the result goes to S0,
// the sheet a new workbook starts with, because links refuse a source on the destination's own
// sheet.
constexpr SheetId S0{0};

// Rows and columns count from 0, so 1, 1 is the cell that the link formulas call B2.
void put(Workbook& wb, SheetId s, std::uint32_t r, std::uint32_t c, std::string_view text) {
  ASSERT_TRUE(wb.set_input(CellCoord{s, r, c}, text));
}

// Uses EXPECT_TRUE because ASSERT_TRUE cannot stand in a function that returns a value; after a
// failure it falls back to S0.
SheetId add(Workbook& wb, std::string_view name) {
  auto added = wb.add_sheet(name);
  EXPECT_TRUE(added);
  return added ? added->sheet : S0;
}

// Prints the entries in plan order. A text label shows its apostrophe ("1,2='Q1;"), a formula
// gives two equals signs ("0,0==SUM...") and an entry that clears its cell has nothing after the
// "=".
std::string show(const std::vector<Entry>& entries) {
  std::string out;
  for (const Entry& e : entries) out += std::to_string(e.row) + "," + std::to_string(e.col) + "=" + e.input + ";";
  return out;
}

TEST(ConsolidateFunction, ApplyTable) {
  const Value t = Value::from_text("x");
  const Value one = Value::number(1), two = Value::number(2), four = Value::number(4);
  const Value yes = Value::from_bool(true);
  const Value err = Value::from_error(ErrorKind::NA);
  // Errors and texts count only for Count; Average of 2, 4 and an error is 3. TRUE is the number
  // 1, so with 2 it sums to 3. For 2 and 4 the squared deviations add up to 2: Var divides by 1
  // and gives 2, VarP divides by 2 and gives 1. With one value Var would divide by 0, hence
  // #DIV/0!. Max of -3 and -5 is -3, so a running maximum must not start from 0.
  struct Case {
    F f;
    std::vector<Value> values;
    std::string input;
  } cases[] = {
      {F::Sum, {t, t}, "0"},          {F::Average, {t}, "#DIV/0!"},  {F::Count, {t, err, one}, "3"},
      {F::CountNums, {t, yes}, "1"},  {F::Sum, {yes, two}, "3"},     {F::Max, {t}, "0"},
      {F::Min, {two, one, four}, "1"}, {F::Product, {two, four}, "8"}, {F::StdDev, {two}, "#DIV/0!"},
      {F::Var, {two}, "#DIV/0!"},     {F::StdDevP, {two}, "0"},      {F::VarP, {two}, "0"},
      {F::Var, {two, four}, "2"},     {F::VarP, {two, four}, "1"},   {F::Average, {two, four, err}, "3"},
      {F::Max, {Value::number(-3), Value::number(-5)}, "-3"},
  };
  for (const Case& c : cases) {
    auto v = consolidate::apply(c.f, c.values);
    ASSERT_TRUE(v);
    EXPECT_EQ(consolidate::input_of(*v), c.input) << static_cast<int>(c.f);
  }
  // No values at all give no result, unlike values without a number among them, whose sum is 0.
  EXPECT_FALSE(consolidate::apply(F::Sum, {}));
}

TEST(ConsolidateFunction, JsonNamesAndLinkFunctions) {
  // Listed in the order of the enum, since the loop compares the index with the enum's number; a
  // function put in the middle shifts both tables.
  const char* names[] = {"sum", "count", "average", "max", "min", "product",
                         "countNums", "stdDev", "stdDevP", "var", "varP"};
  // The names cross over: "count" counts every kind of value and links as COUNTA, while
  // "countNums" links as COUNT.
  const char* links[] = {"SUM", "COUNTA", "AVERAGE", "MAX", "MIN", "PRODUCT",
                         "COUNT", "STDEV", "STDEVP", "VAR", "VARP"};
  for (int i = 0; i < 11; ++i) {
    auto f = codec::json::read<F>(std::string("\"") + names[i] + "\"");
    ASSERT_TRUE(f) << names[i];
    EXPECT_EQ(static_cast<int>(*f), i);
    EXPECT_EQ(consolidate::link_function_name(*f), links[i]);
  }
  // Names are matched by case, and the number of a function is not accepted in place of its name.
  EXPECT_FALSE(codec::json::read<F>("\"Sum\""));
  EXPECT_FALSE(codec::json::read<F>("3"));
}

TEST(ConsolidateInput, EveryKind) {
  EXPECT_EQ(consolidate::input_of(Value()), "");
  EXPECT_EQ(consolidate::input_of(Value::number(0.5)), "0.5");
  // The apostrophe keeps a text a text: without it, entering "=x" would make a formula.
  EXPECT_EQ(consolidate::input_of(Value::from_text("=x")), "'=x");
  EXPECT_EQ(consolidate::input_of(Value::from_bool(false)), "FALSE");
  EXPECT_EQ(consolidate::input_of(Value::from_error(ErrorKind::Div0)), "#DIV/0!");
}

TEST(ConsolidateSlots, IndexMatchesPlainScanOnRandomLabels) {
  // Short and long labels (kept in the index's places or beside it), labels
  // that differ only past their first characters, labels that fold to the
  // same short form from ASCII and from other text, and enough of them in
  // the later rounds that the index grows.
  const char* pool[] = {"North", "NORTH", "north", "South", "", "ß", "SS", "Σ", "σ", "ς", "Éa", "éA", "x",
                        "fifteen chars!!", "Fifteen Chars!!", "sixteen chars!!!", "SIXTEEN CHARS!!!",
                        "a much longer label of the region", "A MUCH LONGER LABEL OF THE REGIOn",
                        "twenty-three bytes long", "TWENTY-THREE BYTES LONG", "twenty-four bytes long!!", "TWENTY-FOUR BYTES LONG!!",
                        // A sign that folds to an ASCII letter, beside that letter.
                        "\u212A", "k"};
  std::mt19937 rng(7);
  for (int round = 0; round < 54; ++round) {
    std::vector<std::string> plain;
    consolidate::LabelSlots fast;
    // Fifty short rounds stay within the pool. The last four draw 900 labels each with a suffix
    // from 0 to 39, which allows up to 1,000 different texts (25 times 40) before folding.
    const int count = round < 50 ? 40 : 900;
    for (int i = 0; i < count; ++i) {
      std::string label = pool[rng() % std::size(pool)];
      if (round >= 50) label += std::to_string(rng() % 40);
      // Either road: folded here (as a run of labels folds them ahead) or
      // by the index itself.
      std::size_t got;
      // Both roads feed the same index at random, so a label folded ahead has to find the slot
      // that the other road made, and the reverse.
      if (rng() % 2) {
        consolidate::LabelSlots::Folded folded;
        consolidate::LabelSlots::fold(label, folded);
        fast.prefetch(folded);
        // The label goes in beside its folded form because the index gives back labels as they
        // were first written, not folded.
        got = fast.slot(label, folded);
      } else {
        got = fast.slot(label);
      }
      // The plain scan also adds an unseen label to its vector, so this call both gives the
      // expected slot and builds the expected list. It has to run for each label, and a mismatch
      // ends the test.
      ASSERT_EQ(got, consolidate::slot(plain, label)) << label;
    }
    // Compares the order of first sight and the spelling kept, which equal slot numbers alone
    // would not show.
    EXPECT_EQ(fast.labels(), plain);
  }
}

TEST(ConsolidatePlan, LabelsMatchWithoutCaseFirstFormWins) {
  Workbook wb;
  const SheetId north = add(wb, "North"), south = add(wb, "South");
  // North: header row and labels.
  put(wb, north, 0, 0, "Region");
  put(wb, north, 0, 1, "Q1");
  put(wb, north, 1, 0, "North");
  put(wb, north, 1, 1, "5");
  put(wb, south, 0, 0, "Region");
  put(wb, south, 0, 1, "q1");
  put(wb, south, 1, 0, "NORTH");
  put(wb, south, 1, 1, "7");
  put(wb, south, 2, 0, "West");
  put(wb, south, 2, 1, "1");
  // The flags after the sources are column labels from the top row, row labels from the left
  // column, and links.
  ConsolidateSpec spec{{RangeRef(north, 0, 0, 1, 1), RangeRef(south, 0, 0, 2, 1)}, true, true, false, F::Sum};
  auto plan = wb.consolidate_plan(spec, CellCoord{S0, 1, 1});
  ASSERT_TRUE(plan);
  // From B2 the column label goes to C2, the corner is cleared and the row labels run down from
  // B3. "Region" is dropped as the corner is not a label. North adds 5 and 7 to 12 under its first
  // spelling, and West has only the 1 from South.
  EXPECT_EQ(show(*plan), "1,2='Q1;1,1=;2,1='North;3,1='West;2,2=12;3,2=1;");
}

TEST(ConsolidatePlan, EmptyLabelsShareOneSlotAndEmptyRowLabelsSkip) {
  Workbook wb;
  const SheetId a = add(wb, "A");
  put(wb, a, 0, 1, "x");  // column labels: x, "", ""
  put(wb, a, 1, 0, "r");
  put(wb, a, 1, 1, "1");
  put(wb, a, 1, 2, "2");
  put(wb, a, 1, 3, "3");
  put(wb, a, 2, 1, "100");  // no row label: skipped
  ConsolidateSpec spec{{RangeRef(a, 0, 0, 2, 3)}, true, true, false, F::Sum};
  auto plan = wb.consolidate_plan(spec, CellCoord{S0, 0, 0});
  ASSERT_TRUE(plan);
  // Columns C and D share the empty label, so 2 and 3 land in one slot as 5. That label is written
  // as a bare apostrophe, an empty text, while the corner is truly cleared. The 100 appears
  // nowhere.
  EXPECT_EQ(show(*plan), "0,1='x;0,2=';0,0=;1,0='r;1,1=1;1,2=5;");
}

TEST(ConsolidatePlan, ByPositionClipsToUsedPartAndClearsUnfilled) {
  Workbook wb;
  const SheetId a = add(wb, "A"), b = add(wb, "B"), empty = add(wb, "E");
  put(wb, a, 0, 0, "1");
  put(wb, a, 1, 0, "2");
  put(wb, b, 0, 0, "10");
  put(wb, b, 0, 1, "20");
  // A whole column on A reads two rows; B is wider; E gives one cell, empty.
  ConsolidateSpec spec{{RangeRef(a, 0, 0, LAST_ROW, 0), RangeRef(b, 0, 0, 0, 1), RangeRef(empty, 0, 0, 5, 5)},
                       false, false, false, F::Sum};
  auto plan = wb.consolidate_plan(spec, CellCoord{S0, 0, 0});
  ASSERT_TRUE(plan);
  // A sets the height of two rows and B the width of two columns. The first cell adds 1 and 10; no
  // source reaches the last one, which still gets an empty entry so that old content is cleared.
  EXPECT_EQ(show(*plan), "0,0=11;0,1=20;1,0=2;1,1=;");
}

TEST(ConsolidatePlan, LinksWithQuotedSheetsAndCountFunctions) {
  Workbook wb;
  const SheetId north = add(wb, "North"), south = add(wb, "South Side");
  put(wb, north, 1, 1, "1");
  put(wb, south, 1, 1, "2");
  ConsolidateSpec spec{{RangeRef(north, 1, 1, 1, 1), RangeRef(south, 1, 1, 1, 1)}, false, false, true, F::Sum};
  auto plan = wb.consolidate_plan(spec, CellCoord{S0, 0, 0});
  ASSERT_TRUE(plan);
  // Links name the sources by absolute references in source order. The sheet name with a space
  // needs quotes, or the formula would not parse.
  EXPECT_EQ(show(*plan), "0,0==SUM(North!$B$2,'South Side'!$B$2);");
  spec.function = F::Count;
  EXPECT_EQ(show(*wb.consolidate_plan(spec, CellCoord{S0, 0, 0})), "0,0==COUNTA(North!$B$2,'South Side'!$B$2);");
  spec.function = F::CountNums;
  EXPECT_EQ(show(*wb.consolidate_plan(spec, CellCoord{S0, 0, 0})), "0,0==COUNT(North!$B$2,'South Side'!$B$2);");
}

TEST(ConsolidatePlan, Refusals) {
  Workbook wb;
  const SheetId a = add(wb, "A");
  put(wb, a, 0, 0, "1");
  // B2 widens the used range to two rows and two columns. Sources are clipped to it, so without
  // this cell the cases at the sheet's edge would shrink to one cell and fit.
  put(wb, a, 1, 1, "2");
  const auto code = [&](const ConsolidateSpec& spec, CellCoord dest) {
    auto plan = wb.consolidate_plan(spec, dest);
    return plan ? std::string("ok") : plan.error().to_string();
  };
  EXPECT_EQ(code({{}, false, false, false, F::Sum}, {S0, 0, 0}), "invalid range");
  EXPECT_EQ(code({{RangeRef(S0, 0, 0, 0, 0)}, false, false, true, F::Sum}, {S0, 5, 5}),
            "invalid rule: links cannot be created when the source and destination are on the same sheet");
  // A single row with column labels has no data row.
  EXPECT_EQ(code({{RangeRef(a, 0, 0, 0, 3)}, true, false, false, F::Sum}, {S0, 0, 0}), "invalid range");
  // The result would pass the last row or column.
  EXPECT_EQ(code({{RangeRef(a, 0, 0, 1, 0)}, false, false, false, F::Sum}, {S0, LAST_ROW, 0}), "invalid range");
  // Two columns starting at the last one would need a column past the end; the single cell of the
  // next case just fits.
  EXPECT_EQ(code({{RangeRef(a, 0, 0, 0, 1)}, false, false, false, F::Sum}, {S0, 0, LAST_COL}), "invalid range");
  EXPECT_EQ(code({{RangeRef(a, 0, 0, 0, 0)}, false, false, false, F::Sum}, {S0, LAST_ROW, LAST_COL}), "ok");
  // The largest 32-bit row: adding the height of the block to it must not wrap round to a small
  // number and pass as valid.
  EXPECT_EQ(code({{RangeRef(a, 0, 0, 0, 0)}, false, false, false, F::Sum}, {S0, 4294967295u, 0}), "invalid range");
}

TEST(ConsolidatePlan, BoundsAreCountedBeforeGathering) {
  Workbook wb;
  const SheetId a = add(wb, "A");
  // A used range of a whole sheet with two cells: every data cell counts.
  put(wb, a, 0, 0, "1");
  // The filled cell in the last corner makes the used range the whole sheet, over 17 billion
  // positions. Clipping does not help here, so the refusal has to come from counting and not from
  // visiting the cells.
  put(wb, a, LAST_ROW, LAST_COL, "2");
  auto plan = wb.consolidate_plan({{RangeRef(a, 0, 0, LAST_ROW, LAST_COL)}, false, false, false, F::Sum}, {S0, 0, 0});
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error().kind(), Error::Kind::RangeTooLarge);
  // 2,100 column labels over 2,100 row labels: the block would be 4.4M cells.
  Workbook big;
  const SheetId b = add(big, "B");
  // Fills only the header row and the label column. The data cells between them stay empty, and
  // their 2,100 by 2,100 positions still count.
  for (std::uint32_t i = 1; i <= 2100; ++i) {
    put(big, b, 0, i, "c" + std::to_string(i));
    put(big, b, i, 0, "r" + std::to_string(i));
  }
  // Sources of one data column each keep the read small, the labels large.
  std::vector<RangeRef> sources;
  sources.push_back(RangeRef(b, 0, 0, 2100, 2100));
  plan = big.consolidate_plan({sources, true, true, false, F::Sum}, {S0, 0, 0});
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error().kind(), Error::Kind::RangeTooLarge);
}

TEST(ConsolidatePlan, LinkFormulaOverTooManyCellsIsRefused) {
  Workbook wb;
  std::vector<RangeRef> sources;
  // Each sheet adds one cell, and by position they all fall on the same destination cell, so a
  // single formula would need 256 references.
  for (int i = 0; i < 256; ++i) {
    const SheetId s = add(wb, "S" + std::to_string(i));
    put(wb, s, 0, 0, "1");
    sources.push_back(RangeRef(s, 0, 0, 0, 0));
  }
  auto plan = wb.consolidate_plan({sources, false, false, true, F::Sum}, {S0, 0, 0});
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error().kind(), Error::Kind::InvalidRule);
  // With one source fewer the formula has 255 arguments, the most a spreadsheet function takes,
  // and the plan is accepted.
  sources.pop_back();
  EXPECT_TRUE(wb.consolidate_plan({sources, false, false, true, F::Sum}, {S0, 0, 0}));
}

}  // namespace
}  // namespace model_sheet
