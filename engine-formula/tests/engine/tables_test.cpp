// Table definitions in the engine: structured references resolving and
// depending on the table's cells, a new list re-registering exactly the
// formulas it can affect, conversion to plain references and renames.
#include <gtest/gtest.h>

#include "engine_test_util.h"

namespace engine_formula {
namespace {

using test::at;
using test::contains;
using test::err;
using test::num;
using test::put;
using test::text;

constexpr SheetId S0{0}, S1{1};

TableDef sales(std::string name = "Sales") {
  // A1:C4 on Sheet1, a header row and three data rows.
  return TableDef{std::move(name), {"Item", "Amount", "Double"}, S0, 0, 0, 3, 2, true, false};
}

// Sheet1 holds the table (amounts 10, 20, 30; C2:C4 =[@Amount]*2), Sheet2
// formulas over it.
Engine with_sales() {
  Engine e;
  EXPECT_TRUE(e.add_sheet("Sheet2").has_value());
  put(e, "A1", "Item");
  put(e, "B1", "Amount");
  put(e, "C1", "Double");
  for (int r = 2; r <= 4; ++r) {
    put(e, "B" + std::to_string(r), std::to_string((r - 1) * 10));
    put(e, "C" + std::to_string(r), "=[@Amount]*2");
  }
  put(e, "E2", "=[@Amount]");
  EXPECT_TRUE(e.set_tables({sales()}).changed.size() >= 3);
  EXPECT_TRUE(e.set_input(at("A1", S1), "=SUM(Sales[Amount])").has_value());
  EXPECT_TRUE(e.set_input(at("A2", S1), "=ROWS(Sales)").has_value());
  EXPECT_TRUE(e.set_input(at("A3", S1), "=SUM(Revenue[Amount])").has_value());
  EXPECT_TRUE(e.set_input(at("A4", S1), "=SUM(Sales[Nope])").has_value());
  return e;
}

TEST(TablesTest, StructuredReferencesResolveAndDepend) {
  Engine e = with_sales();
  EXPECT_EQ(e.value(at("A1", S1)), num(60));
  EXPECT_EQ(e.value(at("A2", S1)), num(3));
  EXPECT_EQ(e.value(at("C3")), num(40));
  EXPECT_EQ(e.value(at("E2")), err(ErrorKind::Ref));  // outside every table
  EXPECT_EQ(e.value(at("A3", S1)), err(ErrorKind::Ref));
  auto r = e.set_input(at("B3"), "25");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(e.value(at("A1", S1)), num(65));
  EXPECT_EQ(e.value(at("C3")), num(50));
  EXPECT_EQ(e.table("SALES"), &e.tables()[0]);
  EXPECT_EQ(e.table("Nope"), nullptr);
  // A defined name with the table's text does not hide the table.
  ASSERT_TRUE(e.insert_name(0, "Sales", NameScope::workbook(), "=1").has_value());
  EXPECT_EQ(e.value(at("A2", S1)), num(3));
}

TEST(TablesTest, NewListReregistersAffectedFormulasOnly) {
  Engine e = with_sales();
  EXPECT_TRUE(e.set_tables({sales()}).empty());
  put(e, "G1", "=B2");  // no table use: never re-registered
  auto r = e.set_tables({sales("Revenue")});
  EXPECT_EQ(e.value(at("A1", S1)), err(ErrorKind::Ref));
  EXPECT_EQ(e.value(at("A3", S1)), num(60));
  for (const CellCoord& c : {at("A1", S1), at("A2", S1), at("A3", S1), at("C2")}) {
    EXPECT_TRUE(contains(r.changed, c));
  }
  EXPECT_FALSE(contains(r.changed, at("G1")));
  // The resolved ranges moved with the definition.
  TableDef moved = sales("Revenue");
  moved.top = 1;
  moved.bottom = 4;
  put(e, "B5", "100");
  (void)e.set_tables({moved});
  EXPECT_EQ(e.value(at("A3", S1)), num(20 + 30 + 100));
}

TEST(TablesTest, ConvertingToPlainReferences) {
  Engine e = with_sales();
  auto r = e.table_refs_to_a1("sales");
  EXPECT_EQ(text(e, at("A1", S1)), "=SUM(Sheet1!$B$2:$B$4)");
  EXPECT_EQ(text(e, at("A2", S1)), "=ROWS(Sheet1!$A$2:$C$4)");
  EXPECT_EQ(text(e, at("C3")), "=$B3*2");
  EXPECT_EQ(text(e, at("E2")), "=[@Amount]");
  EXPECT_EQ(text(e, at("A4", S1)), "=SUM(#REF!)");
  EXPECT_EQ(text(e, at("A3", S1)), "=SUM(Revenue[Amount])");
  EXPECT_EQ(e.value(at("C3")), num(40));
  EXPECT_TRUE(contains(r.changed, at("C3")));
  EXPECT_TRUE(e.table_refs_to_a1("Nope").empty());
}

TEST(TablesTest, RenameInsideOneSheet) {
  Engine e = with_sales();
  (void)e.rename_table_refs_in(true, S1, "Sales", "Copy1");
  EXPECT_EQ(text(e, at("A1", S1)), "=SUM(Copy1[Amount])");
  EXPECT_EQ(text(e, at("A2", S1)), "=ROWS(Copy1)");
  EXPECT_EQ(text(e, at("C2")), "=[@Amount]*2");
}

}  // namespace
}  // namespace engine_formula
