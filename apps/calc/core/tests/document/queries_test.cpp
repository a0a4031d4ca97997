// The document's queries: the order and options of finding cells, the used
// range, the scroll position stored before a save, the workbook-level state,
// the region snapshot with its exact JSON and the widest texts of columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc_support.h"
#include "calc_core/document/document.h"
#include "codec/json.h"

namespace calc_core {
namespace {

using testing::at;
using testing::input;
using testing::json;

using engine_formula::CellCoord;

// Flattens a search result into one string, so a table row can state hits or failure in the same
// field. Hits read "sheet:row,col", zero-based and separated by spaces, in the order returned; an
// error reads "error: " and its text. An empty string means the search succeeded without a hit.
std::string hits(const std::expected<std::vector<FoundCell>, CalcError>& r) {
  if (!r) return "error: " + r.error().to_string();
  std::string out;
  for (const FoundCell& f : *r) {
    if (!out.empty()) out += ' ';
    out += std::to_string(f.sheet.id) + ":" + std::to_string(f.row) + "," + std::to_string(f.col);
  }
  return out;
}

TEST(FindCells, OptionsAndOrder) {
  CalcDocument doc;
  auto second = doc.workbook.add_sheet("Second");
  ASSERT_TRUE(second);
  const std::uint32_t s2 = second->sheet.id;
  // Entered out of order: hits still come row by row, left to right.
  input(doc, at(0, 5, 0), "abcd");
  input(doc, at(0, 0, 3), "ABC");
  // A10:A12 stays empty here. This input serves two searches: "sum", which only matches when case
  // is ignored, and "A1", which matches because "A10" contains it.
  input(doc, at(0, 0, 1), "=SUM(A10:A12)");
  input(doc, at(0, 0, 0), "42");
  // Shows 84 (42 * 2), a text its input does not contain, so a hit for "84" proves that the
  // display is searched as well as the input.
  input(doc, at(0, 1, 0), "=A1*2");
  input(doc, at(0, 2, 0), "Straße");
  input(doc, at(s2, 0, 0), "abc");
  // The anchor is E11 (row 10, col 4) and shows 1; E12 shows 2 and E13 shows 3. Neither spilled
  // cell has an input of its own, so only its display can match.
  input(doc, at(0, 10, 4), "=SEQUENCE(3)");  // spills into E12 and E13
  // An absent sheet means the whole workbook is searched; expected is written in the format of
  // hits().
  struct Case {
    const char* desc;
    std::optional<std::uint32_t> sheet;
    const char* query;
    bool match_case, whole_cell;
    std::string expected;
  };
  const std::string s2t = std::to_string(s2);
  // The two ß rows belong together: lower-casing leaves ß as it is, so "STRASSE" becomes "strasse"
  // and misses "straße", while "STRAßE" becomes "straße" and hits. The search for "2" asks for the
  // whole cell because a plain contains search would also hit 42, =A1*2 and =SUM(A10:A12).
  const Case cases[] = {
      {"formula input found without match case", 0, "sum", false, false, "0:0,1"},
      {"formula input not found with match case", 0, "sum", true, false, ""},
      {"input and display both searched", 0, "84", false, false, "0:1,0"},
      {"reference text in the input", 0, "A1", false, false, "0:0,1 0:1,0"},
      {"contains, sheets in tab order", std::nullopt, "abc", false, false,
       "0:0,3 0:5,0 " + s2t + ":0,0"},
      {"whole cell", std::nullopt, "abc", false, true, "0:0,3 " + s2t + ":0,0"},
      {"whole cell with case", std::nullopt, "abc", true, true, s2t + ":0,0"},
      {"full lower-casing of non-ASCII text", 0, "STRASSE", false, false, ""},
      {"non-ASCII query", 0, "STRAßE", false, false, "0:2,0"},
      {"empty query finds nothing", std::nullopt, "", false, false, ""},
      {"cells of a spilled result are searched", 0, "2", false, true, "0:11,4"},
      {"unknown sheet", 9, "x", false, false, "error: unknown sheet 9"},
      {"unknown sheet even for an empty query", 9, "", false, false, "error: unknown sheet 9"},
  };
  for (const Case& c : cases) {
    std::optional<SheetId> sheet;
    if (c.sheet) sheet = SheetId{*c.sheet};
    EXPECT_EQ(hits(doc.find_cells(sheet, c.query, c.match_case, c.whole_cell)), c.expected) << c.desc;
  }
  auto found = doc.find_cells(SheetId{0}, "84", false, false);
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 1u);
  // Pins the exact JSON of a hit: the sheet is written as a bare number, and input and display are
  // both sent.
  EXPECT_EQ(json((*found)[0]), R"({"sheet":0,"row":1,"col":0,"input":"=A1*2","display":"84"})");
}

// A cell that has a style but no content must give no hit. The query "0" would find it if the
// empty cell were treated as a zero shown through "0.00".
TEST(FindCells, StyledOnlyCellsAreNotSearched) {
  CalcDocument doc;
  model_sheet::CellStyle s;
  s.number_format = "0.00";
  ASSERT_TRUE(doc.workbook.set_style(at(0, 0, 0), doc.workbook.intern_style(s)));
  EXPECT_EQ(hits(doc.find_cells(std::nullopt, "0", false, false)), "");
}

// The result has two layers: an error for an unknown sheet, and inside a success an optional that
// is empty when the sheet has no content.
TEST(UsedRange, EmptyUnknownAndUsed) {
  CalcDocument doc;
  auto empty = doc.used_range(SheetId{0});
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->has_value());
  input(doc, at(0, 7, 2), "x");
  auto used = doc.used_range(SheetId{0});
  ASSERT_TRUE(used && used->has_value());
  // The bounds are zero-based and inclusive: the single cell in row 7, column 2 gives exactly 7
  // and 2, not counts of 8 and 3.
  EXPECT_EQ((*used)->last_row, 7u);
  EXPECT_EQ((*used)->last_col, 2u);
  auto unknown = doc.used_range(SheetId{3});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().to_string(), "unknown sheet 3");
}

TEST(SetScroll, FrozenPanesKeepTheirTopLeft) {
  CalcDocument doc;
  // The numbers after the sheet are top row, left column, pane row and pane column. Without frozen
  // panes the first pair is stored as the view's top left.
  ASSERT_TRUE(doc.set_scroll(SheetScroll{SheetId{0}, 10, 3, 10, 3}));
  auto view = doc.workbook.sheet_view(SheetId{0});
  EXPECT_EQ(view.top_row, 10u);
  EXPECT_EQ(view.left_col, 3u);

  model_sheet::SheetView frozen;
  frozen.frozen_rows = 2;
  frozen.pane_row = 2;
  ASSERT_TRUE(doc.workbook.set_sheet_view(SheetId{0}, frozen));
  // With two frozen rows the top-left pair 40, 5 is not stored and the view stays at 0, 0. The
  // scrolled part goes into the pane: row 50 is kept, but column 6 is dropped because no column is
  // frozen.
  ASSERT_TRUE(doc.set_scroll(SheetScroll{SheetId{0}, 40, 5, 50, 6}));
  // The view is a copy, so it has to be read again after each change.
  view = doc.workbook.sheet_view(SheetId{0});
  EXPECT_EQ(view.top_row, 0u);
  EXPECT_EQ(view.left_col, 0u);
  EXPECT_EQ(view.pane_row, 50u);
  EXPECT_EQ(view.pane_col, 0u) << "no frozen columns: the view keeps no pane column";

  auto unknown = doc.set_scroll(SheetScroll{SheetId{4}, 0, 0, 0, 0});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().to_string(), "unknown sheet 4");
  // Each field gets a different number, so two swapped keys would show up in the comparison.
  auto read = codec::json::read<SheetScroll>(R"({"sheet":1,"topRow":2,"leftCol":3,"paneRow":4,"paneCol":5})");
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, (SheetScroll{SheetId{1}, 2, 3, 4, 5}));
}

// The theme's colours reach the page only when the loaded file's scheme is
// not the default one, as RRGGBB in slot order.
TEST(Info, ThemeColorsOfALoadedScheme) {
  CalcDocument doc;
  EXPECT_TRUE(doc.info().theme_colors.empty()) << "never loaded";
  doc.xlsx = fmt_xlsx::XlsxContext{};
  // A scheme that is present but equal to the default counts the same as none: the list stays
  // empty and the JSON leaves the key out altogether.
  doc.xlsx->color_scheme = core_model::ColorScheme{};
  EXPECT_TRUE(doc.info().theme_colors.empty()) << "the default scheme";
  EXPECT_EQ(codec::json::write(doc.info()).value_or("").find("themeColors"), std::string::npos);
  doc.xlsx->color_scheme->colors[4] = {0x4F, 0x81, 0xBD};
  doc.xlsx->color_scheme->colors[5] = {0xC0, 0x50, 0x4D};
  // One differing slot is enough to send the complete scheme. Only slots 4 and 5 were changed, yet
  // all twelve come back, with slot 6 still holding its default A5A5A5.
  const std::vector<std::string> colors = doc.info().theme_colors;
  ASSERT_EQ(colors.size(), 12u);
  EXPECT_EQ(colors[0], "000000");
  EXPECT_EQ(colors[4], "4F81BD");
  EXPECT_EQ(colors[5], "C0504D");
  EXPECT_EQ(colors[6], "A5A5A5");
  EXPECT_NE(codec::json::write(doc.info()).value_or("").find(R"("themeColors":["000000","FFFFFF")"), std::string::npos);
}

TEST(Info, ProtectionOnlyWithALockAndCalcState) {
  CalcDocument doc;
  WorkbookInfo info = doc.info();
  EXPECT_EQ(info.revision, 0u);
  EXPECT_FALSE(info.workbook_protection);
  EXPECT_EQ(info.styles.size(), doc.workbook.styles.len());
  // A protection record that locks nothing is reported like no protection at all; one active lock,
  // set below, is enough to report it.
  doc.workbook.set_workbook_protection(model_sheet::WorkbookProtection{});
  EXPECT_FALSE(doc.info().workbook_protection) << "both locks off";
  model_sheet::WorkbookProtection locked;
  locked.lock_structure = true;
  doc.workbook.set_workbook_protection(locked);
  EXPECT_TRUE(doc.info().workbook_protection);

  input(doc, at(0, 0, 0), "1");
  input(doc, at(0, 0, 1), "=A1+1");
  // Starts from the current settings so that only the mode changes.
  model_sheet::CalcSettings manual = doc.workbook.calc;
  manual.mode = model_sheet::CalcMode::Manual;
  (void)doc.workbook.set_calc_settings(manual);
  // In manual mode B1 is not recalculated when A1 goes from 1 to 5, so the document reports a
  // pending calculation until calculate_now() runs.
  input(doc, at(0, 0, 0), "5");
  EXPECT_TRUE(doc.info().calc.needs_calc);
  (void)doc.workbook.calculate_now();
  EXPECT_FALSE(doc.info().calc.needs_calc);
}

TEST(Snapshot, CellsLinesMergesAndChecks) {
  CalcDocument doc;
  const SheetId s0{0};
  // A new sheet: nothing but the sheet's format, optional lists left out.
  auto fresh = doc.snapshot(s0, 0, 0, 63, 31);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(json(*fresh), R"({"sheet":0,"r0":0,"c0":0,"r1":63,"c1":31,"cells":[],"cols":[],"rows":[],"format":)" +
                              json(doc.workbook.sheet_format(s0)) + "}");

  // Row 100 lies in the second block of 64 rows. Both corners of a region are inclusive, so
  // 64..127 holds the cell and 0..63 does not.
  input(doc, at(0, 100, 5), "7");
  EXPECT_EQ(doc.snapshot(s0, 64, 0, 127, 31)->cells.size(), 1u);
  EXPECT_EQ(doc.snapshot(s0, 0, 0, 63, 31)->cells.size(), 0u);

  model_sheet::CellStyle bold;
  bold.font.bold = true;
  const auto id = doc.workbook.intern_style(bold);
  ASSERT_TRUE(doc.workbook.set_style(at(0, 1, 1), id));
  model_sheet::RowInfo row;
  row.style = id;
  ASSERT_TRUE(doc.workbook.set_row_info(s0, 3, row));
  model_sheet::ColInfo col;
  col.width = 20;
  ASSERT_TRUE(doc.workbook.set_col_info(s0, 2, col));
  // The merge covers A1:C3, so it reaches beyond the regions asked for below on every side except
  // the far rows and columns.
  ASSERT_TRUE(doc.workbook.set_merges(s0, {model_sheet::MergeRect{0, 0, 2, 2}}));

  // Rows 1..3 and columns 1..2 take in one item of each kind: B2 with its own style, the styled
  // row 3 and the widened column 2. Rows and columns without settings are not listed.
  auto snap = doc.snapshot(s0, 1, 1, 3, 2);
  ASSERT_TRUE(snap);
  ASSERT_EQ(snap->cells.size(), 1u) << "own style sent; a cell styled only by its row is not";
  EXPECT_EQ(snap->cells[0].row, 1u);
  ASSERT_EQ(snap->rows.size(), 1u);
  EXPECT_EQ(snap->rows[0].row, 3u);
  ASSERT_EQ(snap->cols.size(), 1u);
  EXPECT_EQ(snap->cols[0].col, 2u);
  // Asks for B2 alone, a cell inside the merge that is not its top-left one; the merge must still
  // be sent.
  auto b2 = doc.snapshot(s0, 1, 1, 1, 1);
  ASSERT_TRUE(b2);
  EXPECT_EQ(json(b2->merges), R"([{"r0":0,"c0":0,"r1":2,"c1":2}])") << "whole merged area, not clipped";

  // Columns end at 16383, so 16384 is out of range, and a first row after the last is refused too.
  // The size limit is hit with 1048576 rows * 5 columns = 5242880 cells. The last entry is wrong
  // twice, and the unknown sheet is reported rather than the range.
  const std::pair<std::expected<RegionSnapshot, CalcError>, const char*> errors[] = {
      {doc.snapshot(s0, 0, 0, 0, 16384), "invalid range"},
      {doc.snapshot(s0, 5, 0, 4, 0), "invalid range"},
      {doc.snapshot(s0, 0, 0, 1048575, 4), "range has more than 4194304 cells"},
      {doc.snapshot(SheetId{7}, 0, 0, 0, 16384), "unknown sheet 7"},
  };
  for (const auto& [result, text] : errors) {
    ASSERT_FALSE(result) << text;
    EXPECT_EQ(result.error().to_string(), text);
  }
}

TEST(Snapshot, FarCornersCostTwoCells) {
  CalcDocument doc;
  input(doc, at(0, 0, 0), "a");
  input(doc, at(0, 1048575, 16383), "z");
  // 1048576 rows * 4 columns is exactly 4194304 cells, the largest region accepted. Column 16383
  // lies outside it, so only the "a" in A1 is returned.
  auto snap = doc.snapshot(SheetId{0}, 0, 0, 1048575, 3);
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->cells.size(), 1u);
  auto corner = doc.snapshot(SheetId{0}, 1048000, 16000, 1048575, 16383);
  ASSERT_TRUE(corner);
  EXPECT_EQ(corner->cells.size(), 1u);
}

// Both failures have their own text: a sheet that exists but has no AutoFilter, and a sheet that
// does not exist.
TEST(FilterValues, NoAutoFilterUntilFiltersApply) {
  CalcDocument doc;
  auto none = doc.filter_values(SheetId{0}, 0);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().to_string(), "the sheet has no AutoFilter");
  auto unknown = doc.filter_values(SheetId{2}, 0);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().to_string(), "unknown sheet 2");
}

// The texts a column's AutoFit measures come from every stored row, far ones
// and spilled ones included, shown as the grid shows them; a wrapped or
// empty cell gives none, and a larger font ranks its text wider.
TEST(WidestTexts, EveryRowOfTheAskedColumns) {
  CalcDocument doc;
  const std::string long_text(53, 'x');
  input(doc, at(0, 0, 0), "Header");
  // Rows 1 to 19. The texts with two-digit numbers are the wider ones, so row 10 comes before row
  // 1 in the ranking.
  for (std::uint32_t r = 1; r < 20; ++r) input(doc, at(0, r, 0), "short " + std::to_string(r));
  input(doc, at(0, 3999, 0), long_text);
  // Wrapped: left out however long.
  input(doc, at(0, 50, 0), std::string(80, 'w'));
  model_sheet::CellStyle wrapped;
  wrapped.alignment.wrap_text = true;
  ASSERT_TRUE(doc.workbook.set_style(at(0, 50, 0), doc.workbook.intern_style(wrapped)));
  // Shown through its format, in a larger font: ranked above longer texts.
  input(doc, at(0, 60, 0), "45000");
  model_sheet::CellStyle dated;
  dated.number_format = "yyyy-mm-dd";
  dated.font.size = core_model::FontSize{4000};
  ASSERT_TRUE(doc.workbook.set_style(at(0, 60, 0), doc.workbook.intern_style(dated)));
  // Column C holds only a spill's cells beside its anchor in B.
  input(doc, at(0, 0, 1), "=SEQUENCE(3,2,100000000)");

  struct Case {
    std::vector<std::uint32_t> cols;
    std::string want;  // "col: row=display ..." per column, " | " between; equal widths by row
  };
  // Column A gives eight texts: the 53-character one, the date, then rows 10 to 15. Rows 16 to 19
  // are just as wide but come later, so they are cut. Columns D and E have no text and get no
  // entry at all, not an empty one.
  const Case cases[] = {
      {{0}, "0: 3999=" + long_text + " 60=2023-03-15 10=short 10 11=short 11 12=short 12 13=short 13 14=short 14 15=short 15"},
      {{2}, "2: 0=100000001 1=100000003 2=100000005"},
      {{2, 3, 4}, "2: 0=100000001 1=100000003 2=100000005"},
      {{}, ""},
  };
  for (const Case& k : cases) {
    auto got = doc.widest_texts(SheetId{0}, k.cols);
    ASSERT_TRUE(got) << got.error().to_string();
    std::string text;
    for (const ColumnTexts& c : *got) {
      if (!text.empty()) text += " | ";
      text += std::to_string(c.col) + ":";
      for (const WideText& w : c.cells) text += " " + std::to_string(w.row) + "=" + w.display;
    }
    EXPECT_EQ(text, k.want);
  }
  // The style of each text is the cell's own.
  auto dates = doc.widest_texts(SheetId{0}, std::vector<std::uint32_t>{0});
  ASSERT_TRUE(dates);
  // Index 1 is the date in row 60, second in the ranking after row 3999.
  EXPECT_EQ(dates->front().cells[1].style, doc.workbook.sheet_data(SheetId{0}).effective_style(60, 0));

  // Columns out of order, twice or past the grid, or an unknown sheet: refused.
  for (const std::vector<std::uint32_t>& bad : {std::vector<std::uint32_t>{2, 1}, std::vector<std::uint32_t>{1, 1},
                                                std::vector<std::uint32_t>{engine_formula::LAST_COL + 1}}) {
    EXPECT_FALSE(doc.widest_texts(SheetId{0}, bad));
  }
  EXPECT_FALSE(doc.widest_texts(SheetId{7}, std::vector<std::uint32_t>{0}));
}

}  // namespace
}  // namespace calc_core
