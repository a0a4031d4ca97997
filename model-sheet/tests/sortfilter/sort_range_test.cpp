// Workbook::sort_range: the refusals (each leaving the sheet as it was), the
// lines that take part, what moves with a line, colour keys, column sorts,
// and the properties that a second sort changes nothing and a sort keeps
// every row whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "codec/json.h"
#include "model_sheet/sortfilter/sort.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

namespace cj = codec::json;
constexpr SheetId S0{0};

CellCoord at(std::uint32_t row, std::uint32_t col) { return CellCoord{S0, row, col}; }

void put(Workbook& wb, std::uint32_t row, std::uint32_t col, std::string_view input) {
  ASSERT_TRUE(wb.set_input(at(row, col), input).has_value()) << input;
}

// A column's cells as typed back: formulas by their text, else the value.
std::vector<std::string> column(const Workbook& wb, std::uint32_t col, std::uint32_t r0, std::uint32_t r1) {
  std::vector<std::string> out;
  for (std::uint32_t r = r0; r <= r1; ++r) {
    if (auto f = wb.formula_text(at(r, col))) {
      out.push_back(*f);
    } else {
      out.push_back(wb.display_text(at(r, col)));
    }
  }
  return out;
}

SortKey key(std::uint32_t col, bool ascending = true) {
  SortKey k;
  k.col = col;
  k.ascending = ascending;
  return k;
}

SortSpec spec(std::vector<SortKey> keys, bool header = false) {
  SortSpec s;
  s.keys = std::move(keys);
  s.has_header = header;
  return s;
}

std::string code(const std::expected<Recalc, Error>& r) { return r ? "ok" : std::string(r.error().code()); }

TEST(SortRange, RefusalsComeInOrderAndChangeNothing) {
  Workbook wb;
  for (std::uint32_t r = 0; r < 4; ++r) put(wb, r, 0, std::to_string(4 - r));
  ASSERT_TRUE(wb.merge_cells(RangeRef(S0, 0, 2, 0, 3)).has_value());
  std::vector<SortKey> too_many(sortfilter::kMaxSortKeys + 1, key(0));
  struct Case {
    const char* desc;
    RangeRef range;
    SortSpec spec;
    const char* code;
  };
  RangeRef inverted(S0, 0, 0, 3, 1);
  inverted.r0 = 4;
  RangeRef off_grid(S0, 0, 0, 3, 1);
  off_grid.c1 = 16384;
  const Case kCases[] = {
      {"inverted", inverted, spec({key(0)}), "invalid_range"},
      {"off the grid", off_grid, spec({key(0)}), "invalid_range"},
      {"no key", RangeRef(S0, 0, 0, 3, 1), spec({}), "invalid_range"},
      {"no key, unknown sheet", RangeRef(SheetId{7}, 0, 0, 3, 1), spec({}), "invalid_range"},
      {"too many keys", RangeRef(S0, 0, 0, 3, 1), spec(too_many), "invalid_range"},
      {"key outside", RangeRef(S0, 0, 0, 3, 1), spec({key(2)}), "invalid_range"},
      {"unknown sheet", RangeRef(SheetId{7}, 0, 0, 3, 1), spec({key(0)}), "unknown_sheet"},
      {"merged in the header", RangeRef(S0, 0, 0, 3, 2), spec({key(0)}, true), "cannot_sort_merged"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(code(wb.sort_range(c.range, c.spec)), c.code) << c.desc;
    EXPECT_EQ(column(wb, 0, 0, 3), (std::vector<std::string>{"4", "3", "2", "1"})) << c.desc;
    EXPECT_FALSE(wb.sort_state(S0).has_value()) << c.desc;
  }
  // Exactly the limit is accepted.
  std::vector<SortKey> most(sortfilter::kMaxSortKeys, key(0));
  EXPECT_EQ(code(wb.sort_range(RangeRef(S0, 0, 0, 3, 1), spec(most))), "ok");
  EXPECT_EQ(column(wb, 0, 0, 3), (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST(SortRange, MixedKindsThroughTheWorkbook) {
  Workbook wb;
  const char* inputs[] = {"3", "b", "TRUE", "=1/0", "", "A", "1", "FALSE"};
  for (std::uint32_t r = 0; r < 8; ++r)
    if (*inputs[r]) {
      put(wb, r, 0, inputs[r]);
    }
  put(wb, 8, 1, "last");  // the used extent reaches row 8, column B
  ASSERT_EQ(code(wb.sort_range(RangeRef(S0, 0, 0, 7, 0), spec({key(0)}))), "ok");
  EXPECT_EQ(column(wb, 0, 0, 7), (std::vector<std::string>{"1", "3", "A", "b", "FALSE", "TRUE", "=1/0", ""}));
  ASSERT_EQ(code(wb.sort_range(RangeRef(S0, 0, 0, 7, 0), spec({key(0, false)}))), "ok");
  EXPECT_EQ(column(wb, 0, 0, 7), (std::vector<std::string>{"=1/0", "TRUE", "FALSE", "b", "A", "3", "1", ""}));
}

TEST(SortRange, StateAndTheLinesThatTakePart) {
  Workbook wb;
  // One line with a header: nothing compared, state r0 = r1.
  put(wb, 0, 0, "h");
  auto one = wb.sort_range(RangeRef(S0, 0, 0, 0, 1), spec({key(1)}, true));
  ASSERT_TRUE(one.has_value());
  EXPECT_TRUE(one->empty());
  EXPECT_EQ(*cj::write(*wb.sort_state(S0)), R"({"r0":0,"c0":0,"r1":0,"c1":1,"keys":[{"col":1,"ascending":true}]})");

  // Header kept, hidden row 2 keeps its place and content, lines past the
  // used extent are not touched.
  for (std::uint32_t r = 1; r <= 5; ++r) put(wb, r, 0, std::to_string(10 - r));
  RowInfo hidden;
  hidden.hidden = true;
  ASSERT_TRUE(wb.set_row_info(S0, 2, hidden).has_value());
  SortSpec s = spec({key(0)}, true);
  s.case_sensitive = true;
  ASSERT_TRUE(wb.sort_range(RangeRef(S0, 0, 0, 1000, 0), s).has_value());
  EXPECT_EQ(column(wb, 0, 0, 5), (std::vector<std::string>{"h", "5", "8", "6", "7", "9"}));
  EXPECT_EQ(*cj::write(*wb.sort_state(S0)),
            R"({"r0":1,"c0":0,"r1":1000,"c1":0,"keys":[{"col":0,"ascending":true}],"caseSensitive":true})");
}

TEST(SortRange, FormulasStylesAndLinksMoveWithTheirRows) {
  Workbook wb;
  // Row 1 (sheet row 2) holds the largest key and a formula doubling its B.
  put(wb, 1, 0, "9");
  put(wb, 1, 1, "21");
  put(wb, 1, 2, "=B2*2+$B$1");
  put(wb, 0, 1, "100");
  for (std::uint32_t r = 2; r <= 4; ++r) {
    put(wb, r, 0, std::to_string(r));
    put(wb, r, 1, std::to_string(r * 10));
  }
  CellStyle red;
  red.fill = Fill::solid(core_model::Color::rgb(255, 0, 0));
  const StyleId red_id = wb.intern_style(red);
  ASSERT_TRUE(wb.set_style(at(1, 1), red_id).has_value());
  ASSERT_TRUE(wb.set_style(at(4, 1), red_id).has_value());
  ASSERT_TRUE(wb.set_style(at(2, 1), red_id).has_value());
  {
    auto data = wb.sheet_data_mut(S0);
    ASSERT_TRUE(data.has_value());
    annotations::Hyperlink link;
    link.r0 = link.r1 = 1;
    link.c0 = link.c1 = 0;
    link.target = annotations::LinkTarget::from_url("https://example.com");
    (*data)->hyperlinks.edit().push_back(link);
  }
  ASSERT_TRUE(wb.sort_range(RangeRef(S0, 1, 0, 4, 2), spec({key(0)})).has_value());
  EXPECT_EQ(column(wb, 0, 1, 4), (std::vector<std::string>{"2", "3", "4", "9"}));
  EXPECT_EQ(column(wb, 2, 1, 4), (std::vector<std::string>{"", "", "", "=B5*2+$B$1"}));
  EXPECT_EQ(wb.display_text(at(4, 2)), "142");
  // Own styles went with their cells; a destination whose source had none
  // lost its own.
  EXPECT_EQ(wb.cell_style_id(at(1, 1)), red_id);  // from row 2
  EXPECT_EQ(wb.cell_style_id(at(2, 1)), 0u);      // from row 3
  EXPECT_EQ(wb.cell_style_id(at(3, 1)), red_id);  // from row 4
  EXPECT_EQ(wb.cell_style_id(at(4, 1)), red_id);  // from row 1
  ASSERT_EQ(wb.sheet_data(S0).hyperlinks.size(), 1u);
  EXPECT_EQ(wb.sheet_data(S0).hyperlinks[0].r0, 4u);
}

TEST(SortRange, ColourKeysAndColumnSorts) {
  Workbook wb;
  CellStyle red;
  red.fill = Fill::solid(core_model::Color::rgb(255, 0, 0));
  const StyleId red_id = wb.intern_style(red);
  for (std::uint32_t r = 0; r < 5; ++r) put(wb, r, 0, std::to_string(r));
  ASSERT_TRUE(wb.set_style(at(1, 0), red_id).has_value());
  ASSERT_TRUE(wb.set_style(at(3, 0), red_id).has_value());
  SortKey colour = key(0);
  colour.sort_on = SortOn::CellColor{core_model::Color::rgb(255, 0, 0)};
  ASSERT_TRUE(wb.sort_range(RangeRef(S0, 0, 0, 4, 0), spec({colour})).has_value());
  EXPECT_EQ(column(wb, 0, 0, 4), (std::vector<std::string>{"1", "3", "0", "2", "4"}));
  colour.ascending = false;
  ASSERT_TRUE(wb.sort_range(RangeRef(S0, 0, 0, 4, 0), spec({colour})).has_value());
  EXPECT_EQ(column(wb, 0, 0, 4), (std::vector<std::string>{"0", "2", "4", "1", "3"}));
  // No colour (or automatic) matches the cells without a fill.
  SortKey none = key(0);
  none.sort_on = SortOn::CellColor{core_model::Color::auto_()};
  ASSERT_TRUE(wb.sort_range(RangeRef(S0, 0, 0, 4, 0), spec({none, key(0, false)})).has_value());
  EXPECT_EQ(column(wb, 0, 0, 4), (std::vector<std::string>{"4", "2", "0", "3", "1"}));

  // A column sort: keys name rows, the lines are the columns.
  Workbook cols;
  const char* row0[] = {"c", "a", "b"};
  for (std::uint32_t c = 0; c < 3; ++c) {
    put(cols, 0, c, row0[c]);
    put(cols, 1, c, std::to_string(c));
  }
  SortSpec by_cols = spec({key(0)});
  by_cols.columns = true;
  ASSERT_TRUE(cols.sort_range(RangeRef(S0, 0, 0, 1, 2), by_cols).has_value());
  EXPECT_EQ(cols.display_text(CellCoord{S0, 0, 0}), "a");
  EXPECT_EQ(cols.display_text(CellCoord{S0, 1, 0}), "1");
  EXPECT_EQ(cols.display_text(CellCoord{S0, 1, 2}), "0");
  EXPECT_TRUE(cols.sort_state(S0)->column_sort);
}

TEST(SortRange, SecondSortChangesNothingAndRowsStayWhole) {
  std::mt19937 rng(166);
  for (int round = 0; round < 20; ++round) {
    Workbook wb;
    const std::uint32_t rows = 2 + rng() % 30;
    std::vector<std::string> before;
    for (std::uint32_t r = 0; r < rows; ++r) {
      const std::string a = std::to_string(rng() % 5), b = std::string(1, char('a' + rng() % 3));
      if (rng() % 5) {
        put(wb, r, 0, a);
      }
      put(wb, r, 1, b);
      before.push_back(wb.display_text(at(r, 0)) + "|" + b);
    }
    SortSpec s = spec({key(0, rng() % 2), key(1, rng() % 2)});
    const RangeRef range(S0, 0, 0, rows - 1, 1);
    ASSERT_TRUE(wb.sort_range(range, s).has_value());
    std::vector<std::string> after;
    for (std::uint32_t r = 0; r < rows; ++r)
      after.push_back(wb.display_text(at(r, 0)) + "|" + wb.display_text(at(r, 1)));
    auto again = wb.sort_range(range, s);
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(again->empty()) << "round " << round;
    for (std::uint32_t r = 0; r < rows; ++r)
      EXPECT_EQ(wb.display_text(at(r, 0)) + "|" + wb.display_text(at(r, 1)), after[r]);
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after) << "round " << round;
  }
}

}  // namespace
}  // namespace model_sheet
