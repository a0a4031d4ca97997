// Sheet views (checks, pane normalisation, freezing, scroll positions),
// sheet formats, their JSON forms, and page breaks with their moves.
#include <gtest/gtest.h>

#include "codec/json.h"
#include "model_sheet/workbook/sheet_objects.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

namespace json = codec::json;
using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
using engine_formula::StructuralOp;
constexpr SheetId S0{0};

// Arguments run row before column for the frozen, top-left and pane pairs, but the split pair is x
// before y. Fields without a parameter, such as the gridline and heading flags, keep their
// SheetView defaults, so comparing against a built view also checks that those were left alone.
SheetView view(std::uint32_t fr, std::uint32_t fc, std::uint32_t top, std::uint32_t left,
               std::uint32_t prow, std::uint32_t pcol, std::uint32_t sx, std::uint32_t sy,
               std::uint16_t zoom = 100) {
  SheetView v;
  v.frozen_rows = fr;
  v.frozen_cols = fc;
  v.top_row = top;
  v.left_col = left;
  v.pane_row = prow;
  v.pane_col = pcol;
  v.split_x = sx;
  v.split_y = sy;
  v.zoom = zoom;
  return v;
}

TEST(View, ChecksAndNormalisation) {
  // Expected panes follow from frozen count plus first scrolled line. With 2 frozen rows and top
  // row 5 the pane starts no higher than 2 + 5 = 7, so a given 3 becomes 7 while 20 stays. An axis
  // with nothing frozen and no split gets pane 0. LAST_ROW frozen rows fit with top row 0 but not
  // with 1, and 1 + UINT32_MAX must be refused although it would wrap to 0 in 32 bits.
  struct Case {
    const char* desc;
    SheetView given;
    std::optional<SheetView> stored;  // none: refused
    // Compared only when stored is empty; accepted cases leave it at the default.
    const char* error = "";
  } cases[] = {
      {"zoom 10", view(0, 0, 0, 0, 0, 0, 0, 0, 10), view(0, 0, 0, 0, 0, 0, 0, 0, 10)},
      {"zoom 400", view(0, 0, 0, 0, 0, 0, 0, 0, 400), view(0, 0, 0, 0, 0, 0, 0, 0, 400)},
      {"zoom 9", view(0, 0, 0, 0, 0, 0, 0, 0, 9), std::nullopt, "invalid sheet view: zoom 9"},
      {"zoom 401", view(0, 0, 0, 0, 0, 0, 0, 0, 401), std::nullopt, "invalid sheet view: zoom 401"},
      {"zoom 0", view(0, 0, 0, 0, 0, 0, 0, 0, 0), std::nullopt, "invalid sheet view: zoom 0"},
      {"pane below the frozen rows", view(2, 0, 5, 0, 3, 0, 0, 0), view(2, 0, 5, 0, 7, 0, 0, 0)},
      {"pane further down kept", view(2, 0, 5, 0, 20, 0, 0, 0), view(2, 0, 5, 0, 20, 0, 0, 0)},
      {"freezing drops splits", view(0, 1, 0, 0, 9, 0, 3000, 40), view(0, 1, 0, 0, 0, 1, 0, 0)},
      {"no split, no pane", view(0, 0, 0, 0, 12, 4, 0, 0), view(0, 0, 0, 0, 0, 0, 0, 0)},
      {"split keeps its pane", view(0, 0, 0, 0, 30, 0, 0, 600), view(0, 0, 0, 0, 30, 0, 0, 600)},
      {"last row frozen", view(LAST_ROW, 0, 0, 0, 0, 0, 0, 0),
       view(LAST_ROW, 0, 0, 0, LAST_ROW, 0, 0, 0)},
      {"frozen past the sheet", view(LAST_ROW, 0, 1, 0, 0, 0, 0, 0), std::nullopt,
       "invalid sheet view: frozen panes outside the sheet"},
      {"huge sums do not wrap", view(1, 0, UINT32_MAX, 0, 0, 0, 0, 0), std::nullopt,
       "invalid sheet view: frozen panes outside the sheet"},
      {"pane column past the sheet", view(0, 0, 0, 0, 0, LAST_COL + 1, 1, 0), std::nullopt,
       "invalid sheet view: frozen panes outside the sheet"},
  };
  for (const Case& c : cases) {
    // A new workbook per case means a refused view can be checked against the untouched default
    // instead of the previous case's view.
    Workbook wb;
    auto r = wb.set_sheet_view(S0, c.given);
    ASSERT_EQ(r.has_value(), c.stored.has_value()) << c.desc;
    if (c.stored) {
      EXPECT_EQ(wb.sheet_view(S0), *c.stored) << c.desc;
    } else {
      EXPECT_EQ(r.error().to_string(), c.error) << c.desc;
      // Refusal must not leave a partly written view behind.
      EXPECT_TRUE(wb.sheet_view(S0).is_default()) << c.desc;
    }
  }
  Workbook wb;
  // The view itself is valid here, so the error can only come from the sheet id.
  EXPECT_EQ(wb.set_sheet_view(SheetId{2}, SheetView{}).error().kind(), Error::Kind::UnknownSheet);
}

TEST(View, FreezeAndScroll) {
  Workbook wb;
  ASSERT_TRUE(wb.set_sheet_view(S0, view(0, 0, 0, 0, 0, 0, 0, 0, 150)));
  // Takes frozen rows, frozen columns, top row, left column. The pane row is derived as 1 + 0 = 1,
  // and the zoom of 150 set above has to survive.
  ASSERT_TRUE(wb.set_frozen_at(S0, 1, 0, 0, 0));
  const SheetView v = wb.sheet_view(S0);
  EXPECT_EQ(v, view(1, 0, 0, 0, 1, 0, 0, 0, 150));
  EXPECT_EQ(v.scroll_row(), 1u);
  EXPECT_EQ(v.scroll_col(), 0u);
  // Zero frozen rows and columns unfreeze the sheet: the pane row falls back from 1 to 0, and the
  // scroll position moves into top row 4 and left column 2.
  ASSERT_TRUE(wb.set_frozen_at(S0, 0, 0, 4, 2));
  EXPECT_EQ(wb.sheet_view(S0), view(0, 0, 4, 2, 0, 0, 0, 0, 150));
  EXPECT_EQ(wb.sheet_view(S0).scroll_row(), 4u);
  // In a split view the scrolling part starts at the pane row, so 30 is reported and not the top
  // row 3.
  EXPECT_EQ(view(0, 0, 3, 0, 30, 0, 0, 600).scroll_row(), 30u);
  // This view never went through set_sheet_view, so its pane column 3 is still too small. The
  // result is the larger 2 + 5 = 7, which shows that scroll_col does not depend on a normalised
  // view.
  EXPECT_EQ(view(0, 2, 0, 5, 0, 3, 0, 0).scroll_col(), 7u);
  EXPECT_FALSE(wb.set_frozen_at(S0, UINT32_MAX, 0, UINT32_MAX, 0));
}

TEST(View, FormatsAndJson) {
  Workbook wb;
  EXPECT_EQ(wb.set_sheet_format(S0, {8, -1}).error().to_string(), "invalid width/height -1");
  // Zero is the lowest accepted size; only the -1 above is refused.
  ASSERT_TRUE(wb.set_sheet_format(S0, {0, 0}));
  EXPECT_EQ(wb.sheet_format(S0), (SheetFormat{0, 0}));
  EXPECT_EQ(wb.sheet_format(SheetId{3}), SheetFormat{});

  // Top row, left column, pane and split are left out of the JSON while zero; frozen counts, zoom
  // and the two flags are written even at their defaults.
  EXPECT_EQ(json::write(SheetView{}).value_or(""),
            R"({"frozenRows":0,"frozenCols":0,"zoom":100,"showGridlines":true,"showHeadings":true})");
  EXPECT_EQ(json::write(view(0, 0, 0, 0, 30, 0, 0, 600)).value_or(""),
            R"({"frozenRows":0,"frozenCols":0,"paneRow":30,"splitY":600,"zoom":100,)"
            R"("showGridlines":true,"showHeadings":true})");
  // Absent keys take defaults, and reading does not normalise: the pane row stays 0 here, whereas
  // set_sheet_view would raise it to 1.
  auto one = json::read<SheetView>(R"({"frozenRows":1})");
  ASSERT_TRUE(one);
  EXPECT_EQ(*one, view(1, 0, 0, 0, 0, 0, 0, 0));
  // An array fills the fields by position, the third being the top row, and a short array leaves
  // the rest at their defaults.
  auto arr = json::read<SheetView>("[1,2,3]");
  ASSERT_TRUE(arr);
  EXPECT_EQ(*arr, view(1, 2, 3, 0, 0, 0, 0, 0));
  EXPECT_FALSE(json::read<SheetView>("[0,0,0,0,0,0,0,0,100,true,true,1]"));
  EXPECT_FALSE(json::read<SheetView>(R"({"zoom":1,"zoom":2})"));

  EXPECT_EQ(json::write(SheetFormat{}).value_or(""),
            R"({"defaultColWidth":8.43,"defaultRowHeight":15.0})");
  // Unlike SheetView, a SheetFormat needs both of its fields, as an object and as an array.
  auto missing = json::read<SheetFormat>(R"({"defaultColWidth":10})");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().text().find("missing field `defaultRowHeight`"), std::string::npos);
  EXPECT_FALSE(json::read<SheetFormat>("[1]"));
  EXPECT_TRUE(json::read<SheetFormat>("[1,2]"));
}

TEST(PageBreaks, SetAndMove) {
  Workbook wb;
  // Unusable entries are dropped without an error: 0 and 2000000 go, the repeated 10 is kept once
  // and the rest is sorted, giving 5, 10.
  ASSERT_TRUE(wb.set_page_breaks(S0, BreakAxis::Rows, {10, 0, 5, 10, 2000000}));
  // 16383 is the highest column break kept; 16384 is already past the sheet.
  ASSERT_TRUE(wb.set_page_breaks(S0, BreakAxis::Cols, {16384, 16383}));
  // Reads the workbook anew on each call, so the same lambda serves after every set and shift
  // below.
  auto rows = [&] {
    auto s = wb.page_breaks(S0, BreakAxis::Rows);
    return std::vector<std::uint32_t>(s.begin(), s.end());
  };
  auto cols = [&] {
    auto s = wb.page_breaks(S0, BreakAxis::Cols);
    return std::vector<std::uint32_t>(s.begin(), s.end());
  };
  EXPECT_EQ(rows(), (std::vector<std::uint32_t>{5, 10}));
  EXPECT_EQ(cols(), (std::vector<std::uint32_t>{16383}));
  EXPECT_EQ(wb.set_page_breaks(SheetId{1}, BreakAxis::Rows, {}).error().kind(),
            Error::Kind::UnknownSheet);
  EXPECT_TRUE(wb.page_breaks(SheetId{1}, BreakAxis::Rows).empty());

  // Deleting rows 0 to 2 removes break 1, drops break 3 because it would land on 0, and moves 5 to
  // 2. Inserting 10 rows at 1048570 pushes 1048575 off the sheet and leaves 1048560. Inserting 2
  // at row 5 leaves 4 and moves 9 to 11.
  struct Move {
    const char* desc;
    std::vector<std::uint32_t> before;
    StructuralOp op;
    std::vector<std::uint32_t> after;
  } moves[] = {
      {"delete rows 0-2", {1, 3, 5}, {StructuralOp::Kind::DeleteRows, 0, 3}, {2}},
      {"insert past the end", {1048560, 1048575}, {StructuralOp::Kind::InsertRows, 1048570, 10},
       {1048560}},
      {"insert before", {4, 9}, {StructuralOp::Kind::InsertRows, 5, 2}, {4, 11}},
  };
  for (const Move& m : moves) {
    ASSERT_TRUE(wb.set_page_breaks(S0, BreakAxis::Rows, m.before));
    ObjectEditReport report;
    sheet_objects::shift(wb, S0, engine_formula::CellShift(m.op), report);
    EXPECT_EQ(rows(), m.after) << m.desc;
    // Row edits must leave the column breaks alone.
    EXPECT_EQ(cols(), (std::vector<std::uint32_t>{16383})) << m.desc;
  }
  // Column edits move the column breaks only; a banded shift moves none.
  ObjectEditReport report;
  sheet_objects::shift(wb, S0,
                       engine_formula::CellShift({StructuralOp::Kind::DeleteCols, 100, 10}), report);
  // Ten columns deleted before the break: 16383 - 10 = 16373.
  EXPECT_EQ(cols(), (std::vector<std::uint32_t>{16373}));
  // These are the breaks left by the last entry of moves, so reordering that table changes what is
  // expected here and below.
  EXPECT_EQ(rows(), (std::vector<std::uint32_t>{4, 11}));
  // Without the band 0 to 3, five rows inserted at row 0 would turn 4 and 11 into 9 and 16.
  sheet_objects::shift(wb, S0,
                       engine_formula::CellShift({StructuralOp::Kind::InsertRows, 0, 5}, 0, 3),
                       report);
  EXPECT_EQ(rows(), (std::vector<std::uint32_t>{4, 11}));
}

}  // namespace
}  // namespace model_sheet
