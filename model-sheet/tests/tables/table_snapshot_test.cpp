// The tables and table styles in the workbook snapshot: loaded through the
// registry's checks, written back to the same text, and the snapshot fuzz
// target's seed with tables.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "model_sheet/snapshot/snapshot.h"
#include "model_sheet/workbook/workbook.h"
#include "table_fixture.h"

namespace model_sheet {
namespace {

using engine_formula::Value;
using table_fixture::make;
using tables::Table;
const SheetId S0{0};

TEST(TableSnapshot, TablesAndStylesLoadThroughTheirChecks) {
  Workbook wb;
  ASSERT_TRUE(wb.add_sheet("Two"));
  Table t = make(4, "Sales", 0, 0, 3, 1);
  t.style = "House";
  ASSERT_TRUE(wb.set_tables(S0, {t}));
  ASSERT_TRUE(wb.set_tables(SheetId{1}, {make(9, "Other", 0, 0, 2, 0)}));
  ASSERT_TRUE(wb.set_table_styles(TableStyles{{CustomTableStyle{"House", {}}}, "House"}));
  ASSERT_TRUE(wb.set_input(CellCoord{S0, 8, 0}, "=ROWS(Sales)"));
  const std::string text = snapshot::write(wb.to_snapshot());
  auto read = snapshot::read(text);
  ASSERT_TRUE(read);
  auto back = Workbook::from_snapshot(*read);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(back->tables(S0).get(), wb.tables(S0).get());
  EXPECT_EQ(back->table_styles, wb.table_styles);
  EXPECT_EQ(back->value(CellCoord{S0, 8, 0}), Value::number(3));
  EXPECT_EQ(snapshot::write(back->to_snapshot()), text);

  // A list the install checks refuse fails the load; so do bad styles.
  snapshot::WorkbookSnapshot bad = *read;
  bad.sheets[1].tables[0].name = "SALES";
  auto refused = Workbook::from_snapshot(bad);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), R"(invalid table: duplicate table "SALES" / id 9)");
  bad = *read;
  bad.table_styles.custom.push_back(CustomTableStyle{"house", {}});
  ASSERT_FALSE(Workbook::from_snapshot(bad));
}

// The snapshot fuzz target's seed with tables loads whole: the tables, their
// styles and a formula over them.
TEST(TableSnapshot, SeedLoads) {
  const char* root = std::getenv("MOLVANE_SOURCE_DIR");
  if (!root) GTEST_SKIP() << "MOLVANE_SOURCE_DIR not set";
  std::ifstream in(std::string(root) + "/model-sheet/tests/snapshot/corpus/tables.json");
  std::stringstream text;
  text << in.rdbuf();
  auto read = snapshot::read(text.str());
  ASSERT_TRUE(read) << read.error().message;
  auto wb = Workbook::from_snapshot(*read);
  ASSERT_TRUE(wb) << wb.error().to_string();
  EXPECT_EQ(wb->all_tables().size(), 2u);
  EXPECT_EQ(wb->table_styles.custom.size(), 1u);
  EXPECT_EQ(wb->value(CellCoord{S0, 5, 0}), Value::number(4));
  EXPECT_EQ(wb->tables(S0)[0].auto_filter->r1, 2u);
}

}  // namespace
}  // namespace model_sheet
