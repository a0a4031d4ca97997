// Reference rewriting of formula trees: row, column and cell edits, copies
// with and without wrapping, and cut-and-paste moves, each as a table of
// formula text before and after.
#include "engine_formula/parser/transform.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine_formula/parser/parser.h"

namespace engine_formula {
namespace {

using Kind = StructuralOp::Kind;

struct Case {
  const char* before;
  const char* after;
};

void check(const char* title, std::initializer_list<Case> cases,
           const std::function<Expr(const Expr&)>& rewrite) {
  for (const Case& c : cases) {
    auto e = parser::parse(c.before);
    ASSERT_TRUE(e) << c.before;
    EXPECT_EQ(rewrite(*e).to_string(), c.after) << title << ": " << c.before;
  }
}

TEST(Transform, InsertRows) {
  const CellShift ins(StructuralOp{Kind::InsertRows, 4, 2});
  check("insert 2 rows at 4",
        {{"A5", "A7"},
         {"A3", "A3"},
         {"A3:A6", "A3:A8"},
         {"A5:A6", "A7:A8"},
         {"5:6", "7:8"},
         {"$A$5+A$5", "$A$7+A$7"},
         {"A1048576", "#REF!"},
         {"SUM(A1048576,A1)", "SUM(#REF!,A1)"},
         {"A1:A1048576", "A1:A1048576"},
         {"B:B", "B:B"},
         {"Other!A5", "Other!A5"},
         {"sheet1!A5", "sheet1!A7"},
         {"Sheet1:Sheet3!A5", "Sheet1:Sheet3!A5"},
         {"(A5,A1048576)", "(A7,#REF!)"},
         {"A5:B", "A7:(B)"}},
        [&](const Expr& e) { return transform::adjust_references_shift(e, "Sheet1", "SHEET1", ins); });
}

TEST(Transform, DeleteRowsAndColumns) {
  const CellShift del(StructuralOp{Kind::DeleteRows, 4, 3});
  check("delete rows 5..7",
        {{"A5", "#REF!"},
         {"A8", "A5"},
         {"A3:A6", "A3:A4"},
         {"A6:A10", "A5:A7"},
         {"A5:A7", "#REF!"},
         {"A1:A10", "A1:A7"},
         {"6:6", "#REF!"},
         {"$5:$9", "$5:$6"},
         {"B:B", "B:B"}},
        [&](const Expr& e) { return transform::adjust_references_shift(e, "S", "S", del); });
  const CellShift cols(StructuralOp{Kind::DeleteCols, 1, 2});
  check("delete columns B..C",
        {{"D1", "B1"}, {"B1:E1", "B1:C1"}, {"B:C", "#REF!"}, {"$A:$D", "$A:$B"}, {"5:5", "5:5"}},
        [&](const Expr& e) { return transform::adjust_references_shift(e, "S", "S", cols); });
}

TEST(Transform, BandedShift) {
  // Cells moved down one row from row index 2 within columns B..C.
  const CellShift down(StructuralOp{Kind::InsertRows, 2, 1}, 2, 1);
  check("shift down in B..C",
        {{"B3", "B4"}, {"D3", "D3"}, {"B1:C5", "B1:C6"}, {"A1:C5", "A1:C5"}, {"B:B", "B:B"},
         {"3:3", "3:3"}},
        [&](const Expr& e) { return transform::adjust_references_shift(e, "S", "S", down); });
}

TEST(Transform, WorkbookScopedNamesMoveOnlyQualifiedReferences) {
  const CellShift ins(StructuralOp{Kind::InsertRows, 0, 1});
  check("workbook name", {{"A1+Data!A1", "A1+Data!A2"}},
        [&](const Expr& e) { return transform::adjust_references_shift(e, "", "Data", ins); });
}

TEST(Transform, OffsetRelative) {
  check("(1, 1)",
        {{"A1", "B2"}, {"$A1", "$A2"}, {"A$1", "B$1"}, {"$A$1", "$A$1"}, {"A:B", "B:C"},
         {"1:$2", "2:$2"}, {"Other!A1", "Other!B2"}},
        [](const Expr& e) { return transform::offset_relative(e, 1, 1); });
  check("(-1, 0)", {{"A1", "#REF!"}, {"A1:B2", "#REF!"}, {"A2:B3", "A1:B2"}},
        [](const Expr& e) { return transform::offset_relative(e, -1, 0); });
  check("(-3, 0)", {{"$A$5:A6", "$A3:A$5"}},
        [](const Expr& e) { return transform::offset_relative(e, -3, 0); });
  check("(0, 16383)", {{"B1", "#REF!"}, {"A1", "XFD1"}},
        [](const Expr& e) { return transform::offset_relative(e, 0, 16383); });
  // Offsets from requests may be anything: the arithmetic saturates.
  check("extreme offsets", {{"A1", "#REF!"}, {"$A$1", "$A$1"}},
        [](const Expr& e) {
          return transform::offset_relative(e, INT64_MAX, INT64_MIN);
        });
}

TEST(Transform, OffsetRelativeWrapping) {
  check("(2, 3)", {{"A1", "D3"}, {"$A$1", "$A$1"}, {"A1:$B$2", "$B$2:D3"}},
        [](const Expr& e) { return transform::offset_relative_wrapping(e, 2, 3); });
  check("one row up", {{"A2", "A1"}, {"A1", "A1048576"}, {"1:2", "1:1048576"}},
        [](const Expr& e) { return transform::offset_relative_wrapping(e, LAST_ROW, 0); });
  check("columns wrap", {{"XFD1", "B1"}, {"A:XFD", "B:C"}},
        [](const Expr& e) { return transform::offset_relative_wrapping(e, 0, 2); });
}

TEST(Transform, CutAndPaste) {
  ReferenceMove same{"Sheet1", "Sheet1", "Sheet1", CellRect{1, 1, 2, 2}, 8, 3, false};
  check("B2:C3 to E10 on the same sheet",
        {{"B2", "E10"}, {"$B$2", "$E$10"}, {"B2:C3", "E10:F11"}, {"B2:D3", "B2:D3"},
         {"D4", "D4"}, {"Other!B2", "Other!B2"}, {"B:B", "B:B"}},
        [&](const Expr& e) { return transform::adjust_references_for_move(e, same); });

  ReferenceMove across{"Sheet1", "Sheet1", "Sheet2", CellRect{1, 1, 2, 2}, 8, 3, false};
  check("to Sheet2, formula stays",
        {{"B2", "Sheet2!E10"}, {"D4", "D4"}, {"sheet1!B2", "Sheet2!E10"}},
        [&](const Expr& e) { return transform::adjust_references_for_move(e, across); });

  ReferenceMove moving = across;
  moving.formula_moves = true;
  check("to Sheet2 with the formula",
        {{"B2", "E10"}, {"D4", "Sheet1!D4"}, {"Sheet3!A1", "Sheet3!A1"},
         {"Sheet1:Sheet3!B2", "Sheet2:Sheet3!E10"}},
        [&](const Expr& e) { return transform::adjust_references_for_move(e, moving); });

  ReferenceMove off{"S", "S", "S", CellRect{0, 0, 0, 0}, -1, 0, false};
  check("off the sheet", {{"A1", "#REF!"}},
        [&](const Expr& e) { return transform::adjust_references_for_move(e, off); });
}

TEST(Transform, DeepTreesAreWalkedWithoutRecursion) {
  std::string text = "=A1";
  for (int i = 0; i < 100000; ++i) text += "+A1";
  auto e = parser::parse(text);
  ASSERT_TRUE(e);
  const Expr moved = transform::offset_relative(*e, 1, 0);
  EXPECT_EQ(moved.references().size(), 100001u);
  EXPECT_EQ(moved.references().back()->to_string(), "A2");
}

TEST(Transform, RewriteNodesReportsNoChange) {
  auto e = parser::parse("=SUM(Sales)+x");
  ASSERT_TRUE(e);
  const transform::NodeRewrite rename = [](const Expr& n, const CellCoord&) -> std::optional<Expr> {
    const auto* name = n.as<Expr::Name>();
    if (name && name->name == "Sales") return Expr::name("Orders");
    return std::nullopt;
  };
  const auto out = transform::rewrite_nodes(*e, CellCoord{}, rename);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->to_string(), "SUM(Orders)+x");
  EXPECT_FALSE(transform::rewrite_nodes(*out, CellCoord{}, rename));
}

}  // namespace
}  // namespace engine_formula
