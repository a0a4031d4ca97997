// Structured-reference rewrites after a table or column is renamed and after
// columns are deleted.
#include "engine_formula/parser/structured_rewrite.h"

#include <gtest/gtest.h>

#include "engine_formula/parser/parser.h"

namespace engine_formula {
namespace {

// Sales on sheet 0, rows 1..9, columns B..E (A, B, C, D in Sales2, Amount and
// friends in Sales).
TableDef sales(std::vector<std::string> columns) {
  TableDef t;
  t.name = "Sales";
  t.columns = std::move(columns);
  t.sheet = SheetId{0};
  t.top = 1;
  t.left = 1;
  t.bottom = 9;
  // With left at 1 the inclusive right edge equals the column count: three columns fill 1..3. The
  // count is read from the table because the parameter has already been moved from.
  t.right = static_cast<std::uint32_t>(t.columns.size());
  t.header_row = true;
  t.totals_row = true;
  return t;
}

struct Case {
  const char* before;
  const char* after;  // nullptr: unchanged
};

// The cell passed as at is where the formula stands, which decides the table meant by a reference
// without a name. A fatal failure leaves just this helper, so later calls in the same test still
// run.
void check(const transform::NodeRewrite& rewrite, const CellCoord& at,
           std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    auto e = parser::parse(c.before);
    ASSERT_TRUE(e) << c.before << ": " << e.error().to_string();
    const auto out = transform::rewrite_nodes(*e, at, rewrite);
    if (!c.after) {
      // An empty result means that no node changed, which differs from returning an equal tree.
      EXPECT_FALSE(out) << c.before << " -> " << (out ? out->to_string() : "");
    } else {
      ASSERT_TRUE(out) << c.before;
      EXPECT_EQ(out->to_string(), c.after) << c.before;
    }
  }
}

TEST(StructuredRewrite, RenameTable) {
  // Table names match without regard to case, and the new name is written as given. [@Amount]
  // carries no table name, so there is nothing to replace.
  check(structured::rename_table_rewrite("Sales", "Orders"), CellCoord{},
        {{"SUM(Sales)", "SUM(Orders)"},
         {"sales[Amount]", "Orders[Amount]"},
         {"SALES[[#Totals],[Amount]]+1", "Orders[[#Totals],[Amount]]+1"},
         {"[@Amount]", nullptr},
         {"Other[Amount]", nullptr}});
}

TEST(StructuredRewrite, RenameColumn) {
  const TableDef t = sales({"Region", "Qty", "Amount"});
  const CellCoord inside{SheetId{0}, 4, 2};
  // Row 20 is below the table's last row, 9, so here [@Amount] no longer means Sales.
  const CellCoord outside{SheetId{0}, 20, 2};
  const auto rename = structured::rename_column_rewrite(t, "Amount", "Total");
  check(rename, inside,
        {{"Other[Amount]", nullptr},
         {"[@amount]", "[@Total]"},
         {"Sales[[Qty]:[Amount]]", "Sales[[Qty]:[Total]]"},
         {"Sales[Qty]", nullptr},
         {"Sales[#Totals]", nullptr}});
  // A reference without a table name refers to the table holding the cell.
  check(rename, outside, {{"[@Amount]", nullptr}, {"Sales[Amount]", "Sales[Total]"}});
}

TEST(StructuredRewrite, DeleteColumns) {
  const TableDef t = sales({"A", "B", "C", "D"});
  const CellCoord at{SheetId{0}, 4, 2};
  // A range whose end column is deleted shrinks to the nearest survivor inside it: B..D keeps D
  // alone and prints as a single column. With both ends kept the text stays, although B and C
  // vanish from between them. With no survivor just that node becomes #REF!, so SUM keeps its
  // other argument.
  check(structured::delete_columns_rewrite(t, {"B", "c"}), at,
        {{"Sales[[A]:[D]]", nullptr},
         {"Sales[[B]:[D]]", "Sales[D]"},
         {"Sales[[B]:[C]]", "#REF!"},
         {"Sales[[D]:[B]]", "Sales[D]"},
         {"Sales[[D]:[A]]", nullptr},
         {"Sales[[A]:[C]]", "Sales[A]"},
         {"Sales[B]", "#REF!"},
         {"SUM(Sales[A],[@B])", "SUM(Sales[A],#REF!)"},
         {"Other[B]", nullptr}});
  const TableDef wide = sales({"A", "B", "C", "D", "E"});
  // A reversed range keeps its direction, so the end at A moves to B. X is not a column of the
  // table, so once A is deleted that range becomes #REF!.
  check(structured::delete_columns_rewrite(wide, {"A"}), at,
        {{"Sales[[E]:[A]]", "Sales[[E]:[B]]"}, {"Sales[[A]:[X]]", "#REF!"}});
}

}  // namespace
}  // namespace engine_formula
