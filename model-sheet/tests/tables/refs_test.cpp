// Structured references under table edits: each rewrite in cell formulas,
// defined names, rule and validation formulas, calculated columns and custom
// totals, positions of rules, and a column delete that rewrites first.
#include <algorithm>

#include <gtest/gtest.h>

#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

using tables::Table;
using tables::TotalsCell;
namespace tc = tables::totals_cell;
// Builds a workbook in which the same two tables are referenced from each kind of place that can
// hold formula text, runs one rename or delete through the workbook, and compares the resulting
// text. Book supplies that workbook, and the two text_of helpers dig formula text out of the
// nested rule and validation variants. Most cases call the reference rewrite alone, which changes
// text and leaves the tables' shape as it is. The column delete case goes through delete_cols,
// where the rewrite and the change of shape must happen in the right order. The last two cases
// check sharing of unchanged lists and that a combined pass equals separate ones.
const SheetId S0{0};

// std::get throws when the kind is not an expression, so a rule that changed its kind fails the
// test instead of yielding an empty text.
std::string text_of(const CfKind& k) { return std::get<cf_kind::Expression>(k).formula; }
std::string text_of(const ValidationKind& k) {
  return std::get<list_source::Formula>(std::get<validation_kind::List>(k).source).formula;
}

// Sales over B2:D6 (header row 1, data rows 2..5, totals row 6), columns
// Item, Qty, Price; a second table Other at G2:G4.
struct Book {
  Workbook wb;
  // The setup uses EXPECT rather than ASSERT because a fatal gtest assertion returns from the
  // function, which a constructor does not allow.
  Book() {
    Table t = Table::make(1, "Sales", 1, 1, 5, 3, {"Item", "Qty", "Price"});
    t.totals_row = true;
    t.columns[1].totals = TotalsCell{tc::Function{tables::TotalsFunction::Sum}};
    t.columns[2].totals = TotalsCell{tc::Custom{"SUM([Qty])"}};
    // The "=" and the double spaces are deliberate: a rewritten text is printed anew without them,
    // so their survival shows that a formula was left alone.
    t.columns[2].calculated_formula = "=[@Qty]  *  2";
    Table o = Table::make(2, "Other", 1, 6, 3, 6, {"Val"});
    o.columns[0].calculated_formula = "=Sales[Qty]+1";
    EXPECT_TRUE(wb.set_tables(S0, {t, o}));
    EXPECT_TRUE(wb.set_input(CellCoord{S0, 2, 2}, "4"));
    EXPECT_TRUE(wb.set_input(CellCoord{S0, 10, 0}, "=SUM(Sales[Qty])"));
    EXPECT_TRUE(wb.set_input(CellCoord{S0, 11, 0}, "=ROWS(Sales)"));
    EXPECT_TRUE(wb.set_input(CellCoord{S0, 12, 0}, "=SUM(Sales[Price])"));
    EXPECT_TRUE(wb.define_name(DefinedName::make("Total", NameScope::workbook(), "SUM(Sales[Qty])")));
    CfRule rule;
    // The position pairs the smallest row of one range with the smallest column of the other: rows
    // 9 and 4 give 4, columns 1 and 3 give 1. No single range starts at that cell.
    rule.ranges = {CellRect{9, 1, 11, 2}, CellRect{4, 3, 5, 3}};
    rule.kind = CfKind{cf_kind::Expression{"Sales[Qty]>1"}};
    CfRule here = rule;  // resolved at its position (row 4, column 1), inside Sales
    here.kind = CfKind{cf_kind::Expression{"[@Qty]>1"}};
    // This text does not parse, so a rewrite must pass over it and keep it as it stands.
    CfRule broken = rule;
    broken.kind = CfKind{cf_kind::Expression{"Sales[Qty]>(("}};
    wb.sheets_[0].cf_rules = {rule, here, broken};
    DataValidation v;
    v.ranges = {CellRect{20, 0, 20, 0}};
    v.kind = ValidationKind{validation_kind::List{ListSource{list_source::Formula{"Sales[Item]"}}}};
    wb.sheets_[0].validations = {v};
  }
  const Table& sales() const { return wb.tables(S0)[0]; }
  const Table& other() const { return wb.tables(S0)[1]; }
};

TEST(TableRefs, RenameTableEverywhere) {
  Book b;
  const std::vector<Table> before = b.wb.tables(S0);
  // The old name is given in another case than the stored one, so the match must ignore case.
  b.wb.rename_table_refs("SALES", "Revenue");
  EXPECT_EQ(b.wb.formula_text(CellCoord{S0, 10, 0}), "=SUM(Revenue[Qty])");
  EXPECT_EQ(b.wb.formula_text(CellCoord{S0, 11, 0}), "=ROWS(Revenue)");
  EXPECT_EQ(b.wb.names().at(0).refers_to, "SUM(Revenue[Qty])");
  EXPECT_EQ(text_of(b.wb.sheet_data(S0).cf_rules[0].kind), "Revenue[Qty]>1");
  // This reference names no table, so renaming the table has nothing to replace in it.
  EXPECT_EQ(text_of(b.wb.sheet_data(S0).cf_rules[1].kind), "[@Qty]>1");
  EXPECT_EQ(text_of(b.wb.sheet_data(S0).cf_rules[2].kind), "Sales[Qty]>((");
  EXPECT_EQ(text_of(b.wb.sheet_data(S0).validations[0].kind), "Revenue[Item]");
  EXPECT_EQ(b.other().columns[0].calculated_formula, "Revenue[Qty]+1");
  // Untouched texts keep their spacing and "=".
  EXPECT_EQ(b.sales().columns[2].calculated_formula, "=[@Qty]  *  2");
}

TEST(TableRefs, RenameColumnFollowsPositionsAndTotals) {
  Book b;
  b.wb.rename_table_column_refs("sales", "qty", "Amount");
  EXPECT_EQ(b.wb.formula_text(CellCoord{S0, 10, 0}), "=SUM(Sales[Amount])");
  EXPECT_EQ(text_of(b.wb.sheet_data(S0).cf_rules[0].kind), "Sales[Amount]>1");
  // The unqualified reference is renamed because the rule's position lies inside Sales, which
  // tells the rewrite whose Qty is meant.
  EXPECT_EQ(text_of(b.wb.sheet_data(S0).cf_rules[1].kind), "[@Amount]>1");
  EXPECT_EQ(b.sales().columns[2].calculated_formula, "[@Amount]*2");
  EXPECT_EQ(b.sales().columns[2].totals, (TotalsCell{tc::Custom{"SUM([Amount])"}}));
  EXPECT_EQ(b.sales().columns[1].totals, (TotalsCell{tc::Function{tables::TotalsFunction::Sum}}));
  EXPECT_EQ(b.other().columns[0].calculated_formula, "Sales[Amount]+1");
  EXPECT_EQ(b.wb.names().at(0).refers_to, "SUM(Sales[Amount])");

  // A table the engine does not know changes nothing.
  const std::vector<Table> before = b.wb.tables(S0);
  EXPECT_TRUE(b.wb.rename_table_column_refs("Nope", "Qty", "X").changed.empty());
  // An empty list of columns is a valid request that reports no changed cell.
  EXPECT_TRUE(b.wb.delete_table_column_refs("Sales", {}).changed.empty());
  EXPECT_EQ(b.wb.tables(S0).get(), before);
}

TEST(TableRefs, RulePositionTakesRowAndColumnApart) {
  // Only a formula at row 4, column 1 (inside Sales) resolves [@Qty]: the
  // rule's ranges start at rows 9 and 4 and columns 1 and 3.
  Book b;
  std::vector<CellCoord> seen;
  // Returning nullopt leaves the expression as it is, so this callback can record positions
  // without editing anything. No input cell of Book sits at row 4, column 1, so a hit there comes
  // from the rules.
  b.wb.rewrite_table_refs([&](const engine_formula::Expr&, const CellCoord& at) -> std::optional<engine_formula::Expr> {
    if (at.sheet == S0 && at.row == 4 && at.col == 1) seen.push_back(at);
    return std::nullopt;
  });
  EXPECT_FALSE(seen.empty());
}

TEST(TableRefs, DeleteColumnsBecomeRefErrors) {
  Book b;
  const std::string qty = "Qty";
  // The span views the named string above, which must outlive the call; a temporary would not do
  // for a span kept in a variable.
  b.wb.delete_table_column_refs("Sales", std::span(&qty, 1));
  EXPECT_EQ(b.wb.formula_text(CellCoord{S0, 10, 0}), "=SUM(#REF!)");
  EXPECT_EQ(b.wb.formula_text(CellCoord{S0, 12, 0}), "=SUM(Sales[Price])");
  EXPECT_EQ(text_of(b.wb.sheet_data(S0).cf_rules[0].kind), "#REF!>1");
  EXPECT_EQ(b.other().columns[0].calculated_formula, "#REF!+1");
}

TEST(TableRefs, ColumnDeleteRewritesBeforeTheColumnsGo) {
  Book b;
  // Sales starts at sheet column 1, so its second column, Qty, is sheet column 2. References to
  // Qty must be turned into errors while the table still lists that name.
  auto r = b.wb.delete_cols(S0, 2, 1);  // the column of Qty
  ASSERT_TRUE(r);
  EXPECT_EQ(b.wb.formula_text(CellCoord{S0, 10, 0}), "=SUM(#REF!)");
  EXPECT_EQ(b.wb.formula_text(CellCoord{S0, 12, 0}), "=SUM(Sales[Price])");
  EXPECT_NE(std::ranges::find(r->changed, CellCoord{S0, 10, 0}), r->changed.end());
  const Table& t = b.sales();
  EXPECT_EQ(t.c1, 2u);
  ASSERT_EQ(t.columns.size(), 2u);
  EXPECT_EQ(t.columns[1].name, "Price");
  EXPECT_EQ(b.wb.engine.table("Sales")->columns, (std::vector<std::string>{"Item", "Price"}));
  // Other lies to the right of the deleted column and moves from 6 to 5.
  EXPECT_EQ(b.other().c0, 5u);
}

TEST(TableRefs, UnchangedListsKeepTheirBuffer) {
  Book b;
  // This copy shares storage with the stored list, so a rewrite that matches nothing must not
  // replace that list with an equal one.
  const tables::TableList before = b.wb.tables(S0);
  b.wb.rename_table_refs("Nothing", "Else");
  EXPECT_TRUE(b.wb.tables(S0).shares_buffer(before));
}

// One pass over all the tables gives what a pass per table gives.
TEST(TableRefs, OnePassForManyTablesMatchesOnePassEach) {
  auto build = [](Workbook& wb) {
    std::vector<Table> list;
    for (std::uint32_t i = 0; i < 4; ++i) {
      Table t = Table::make(i + 1, fmt::format("Tab_{}", i), i * 5, 0, i * 5 + 3, 2, {"A", "B", "C"});
      t.columns[2].calculated_formula = "[@A]+[@B]+SUM([A]:[C])";
      list.push_back(std::move(t));
    }
    EXPECT_TRUE(wb.set_tables(S0, list));
    for (std::uint32_t i = 0; i < 4; ++i) {
      // Each formula names its own table and the next, wrapping from Tab_3 to Tab_0, so one cell
      // can be affected by two of the separate passes.
      EXPECT_TRUE(wb.set_input(CellCoord{S0, 30 + i, 0}, fmt::format("=SUM(Tab_{}[B])+COUNT(Tab_{}[[A]:[B]])", i, (i + 1) % 4)));
      EXPECT_TRUE(wb.set_input(CellCoord{S0, i * 5 + 1, 4}, "=1"));
    }
  };
  Workbook one, each;
  build(one);
  build(each);
  // The list mixes an empty column list, a name in another case and an unknown table, which the
  // combined pass must treat just as the separate calls do.
  const std::vector<TableColumnsRemoved> removed = {
      {"Tab_0", {"B"}}, {"Tab_1", {}}, {"tab_2", {"A", "B"}}, {"Tab_3", {"B"}}, {"Nope", {"A"}}};
  const Recalc a = one.delete_tables_column_refs(removed);
  std::vector<CellCoord> b;
  for (const TableColumnsRemoved& r : removed) {
    const Recalc part = each.delete_table_column_refs(r.table, r.columns);
    b.insert(b.end(), part.changed.begin(), part.changed.end());
  }
  // Separate passes can report the same cell twice. Sorting and removing duplicates gives the form
  // expected of the combined pass: cells in order, once each.
  std::sort(b.begin(), b.end());
  b.erase(std::unique(b.begin(), b.end()), b.end());
  EXPECT_EQ(a.changed, b);
  for (std::uint32_t r = 0; r < 40; ++r)
    for (std::uint32_t c = 0; c < 5; ++c)
      EXPECT_EQ(one.formula_text(CellCoord{S0, r, c}), each.formula_text(CellCoord{S0, r, c})) << r << "," << c;
  EXPECT_EQ(one.tables(S0).get(), each.tables(S0).get());
  EXPECT_EQ(one.formula_text(CellCoord{S0, 30, 0}), "=SUM(#REF!)+COUNT(Tab_1[[A]:[B]])");
  // In a range of two references, the lost start becomes an error while the surviving end [C] is
  // kept.
  EXPECT_EQ(one.tables(S0)[2].columns[2].calculated_formula, "#REF!+#REF!+SUM(#REF!:[C])");
}

}  // namespace
}  // namespace model_sheet
