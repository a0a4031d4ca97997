// The sort and filter commands through the document: the restore entries of
// a sort, the header guess of the one-click sort, the inverse and patch of
// every filter operation, undo and redo of hidden and filtered rows, the
// refusals that change nothing, and the row repair after a filter operation
// that fails once it has written rows.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "app_common/undo/host.h"
#include "describe.h"
#include "doc_support.h"
#include "document/handlers.h"
#include "document/handlers/sort_filter.h"
#include "document/road.h"
#include "handler_support.h"
#include "model_sheet/sortfilter/sort_telling.h"

namespace calc_core {
namespace {

using testing::at;
using testing::command;
using testing::describe;
using testing::sheets_snapshot;
using Host = app_common::Host<CalcDocument>;

// Column A holds the inputs from row `row` down.
void column(CalcDocument& doc, std::uint32_t col, std::uint32_t row, const std::vector<std::string>& inputs) {
  for (const std::string& text : inputs) {
    if (!text.empty()) testing::input(doc, at(0, row, col), text);
    ++row;
  }
}

std::string shown(const CalcDocument& doc, std::uint32_t col, std::uint32_t r0, std::uint32_t r1) {
  std::string out;
  for (std::uint32_t r = r0; r <= r1; ++r) out += (r > r0 ? "," : "") + doc.cell_view(at(0, r, col)).display;
  return out;
}

// The rows hidden on sheet 0 between r0 and r1, with "f" after a row the
// filter hid.
std::string hidden_rows(const CalcDocument& doc, std::uint32_t r0, std::uint32_t r1) {
  std::string out;
  for (std::uint32_t r = r0; r <= r1; ++r) {
    const model_sheet::RowInfo info = doc.workbook.row_info(SheetId{0}, r);
    if (info.hidden) out += std::to_string(r) + (info.filtered ? "f " : " ");
  }
  return out;
}

std::string rows_of(const CalcPatch& patch) {
  std::string out;
  for (const SheetRows& s : patch.rows) {
    out += std::to_string(s.sheet.id) + ":";
    for (const RowView& v : s.rows) out += std::to_string(v.row) + (v.hidden ? "h" : "") + (v.filtered ? "f" : "") + " ";
  }
  return out;
}

// A list of names with a header: Name / Score in A1:B6.
CalcDocument people() {
  CalcDocument doc;
  column(doc, 0, 0, {"Name", "dan", "ann", "cid", "bob", "eve"});
  column(doc, 1, 0, {"Score", "4", "1", "3", "2", "5"});
  return doc;
}

// ---- sorting -------------------------------------------------------------------------

TEST(Sort, RestoreEntriesCoverMovedAndVacatedCells) {
  CalcDocument doc;
  // A1:A3 = 3, (empty), 1, and a styled empty cell in B2; sorting A1:B3 by
  // A moves the row with the empty key (and the styled B2) last.
  column(doc, 0, 0, {"3", "", "1"});
  model_sheet::CellStyle bold;
  bold.font.bold = true;
  const StyleId id = doc.workbook.intern_style(bold);
  ASSERT_TRUE(doc.workbook.set_style(at(0, 1, 1), id));
  auto done = doc.apply(command(
      R"({"type":"sortRange","sheet":0,"r0":0,"c0":0,"r1":2,"c1":1,"keys":[{"col":0,"ascending":true}],"hasHeader":false,"caseSensitive":false})"));
  ASSERT_TRUE(done) << done.error().to_string();
  EXPECT_EQ(shown(doc, 0, 0, 2), "1,3,");
  EXPECT_EQ(doc.workbook.cell_style_id(at(0, 2, 1)), id);
  // The cells holding something after the sort first, then those emptied;
  // a cell empty before gets an empty input and style 0.
  const std::string s = std::to_string(id);
  EXPECT_EQ(describe(done->inverse), R"(compound[restoreCells(0:[0,0,"3",0][1,0,"",0][2,1,"",0][1,1,"",)" + s +
                                         R"(][2,0,"1",0]);restoreFilterState;])");
  EXPECT_EQ(done->patch.cells.size(), 1u);
  EXPECT_EQ(done->patch.cells[0].cells.size(), 5u);
  ASSERT_TRUE(done->patch.sheets.has_value());
  EXPECT_EQ(done->patch.sheets->size(), 1u);
  ASSERT_TRUE(doc.workbook.sort_state(SheetId{0}).has_value());

  // Sorted again: nothing moves, only the filter state is restored.
  auto again = doc.apply(command(
      R"({"type":"sortRange","sheet":0,"r0":0,"c0":0,"r1":2,"c1":1,"keys":[{"col":0,"ascending":true}],"hasHeader":false,"caseSensitive":false})"));
  ASSERT_TRUE(again);
  EXPECT_EQ(describe(again->inverse), "restoreFilterState");
  EXPECT_TRUE(again->patch.cells.empty());
}

// Cells that a sort moves onto equal content are left out of the inverse:
// equal texts and numbers compare by value, formulas by their text, and a
// number never equals the text that shows it.
TEST(Sort, CellsMovedOntoEqualContentAreLeftOut) {
  CalcDocument doc;
  column(doc, 0, 0, {"2", "1", "3"});
  column(doc, 1, 0, {"x", "x", "7"});
  column(doc, 2, 0, {"=1+1", "=1+1", "'7"});
  auto done = doc.apply(command(
      R"({"type":"sortRange","sheet":0,"r0":0,"c0":0,"r1":2,"c1":2,"keys":[{"col":0,"ascending":false}],"hasHeader":false,"caseSensitive":false})"));
  ASSERT_TRUE(done) << done.error().to_string();
  EXPECT_EQ(shown(doc, 0, 0, 2), "3,2,1");
  // Row 0 takes the old row 2 (3, 7, '7); rows 1 and 2 swap equal B and C.
  EXPECT_EQ(describe(done->inverse),
            R"(compound[restoreCells(0:[0,0,"2",0][0,1,"x",0][0,2,"=1+1",0][1,0,"1",0][2,0,"3",0][2,1,"7",0][2,2,"'7",0]);restoreFilterState;])");
}

// Two rows swapped by their key in column A; column B holds one kind of
// content before and another after (or the same). A restore entry is made
// exactly when the input text or the style of B's cell changes, with the
// input text the cell had: constants of every kind, formulas that read the
// same or another text once moved, a formula onto a constant, cells with a
// style alone, and gaps.
TEST(Sort, RestoreEntriesByTheKindsOfContentBeforeAndAfter) {
  struct Case {
    const char* top;     // B1 before; moves to B2
    const char* bottom;  // B2 before; moves to B1
    bool top_styled;
    // The restore entries: the cells holding something after the sort in
    // row order, then those the sort emptied; S is the style's id.
    const char* entries;
  };
  const Case cases[] = {
      {"x", "x", false, R"([0,0,"2",0][1,0,"1",0])"},
      {"TRUE", "TRUE", false, R"([0,0,"2",0][1,0,"1",0])"},
      {"#N/A", "#N/A", false, R"([0,0,"2",0][1,0,"1",0])"},
      {"1.5", "1.5", false, R"([0,0,"2",0][1,0,"1",0])"},
      {"7", "'7", false, R"([0,0,"2",0][0,1,"7",0][1,0,"1",0][1,1,"'7",0])"},
      {"2", "=1+1", false, R"([0,0,"2",0][0,1,"2",0][1,0,"1",0][1,1,"=1+1",0])"},
      {"=C1", "=C2", false, R"([0,0,"2",0][1,0,"1",0])"},
      {"=C1", "=$C$1", false, R"([0,0,"2",0][0,1,"=C1",0][1,0,"1",0][1,1,"=$C$1",0])"},
      {"TRUE", "#N/A", false, R"([0,0,"2",0][0,1,"TRUE",0][1,0,"1",0][1,1,"#N/A",0])"},
      {"x", "", false, R"([0,0,"2",0][1,0,"1",0][1,1,"",0][0,1,"x",0])"},
      {"", "=1", false, R"([0,0,"2",0][0,1,"",0][1,0,"1",0][1,1,"=1",0])"},
      {"", "", true, R"([0,0,"2",0][1,0,"1",0][1,1,"",0][0,1,"",S])"},
      {"y", "y", true, R"([0,0,"2",0][0,1,"y",S][1,0,"1",0][1,1,"y",0])"},
  };
  for (const Case& c : cases) {
    CalcDocument doc;
    column(doc, 0, 0, {"2", "1"});
    column(doc, 1, 0, {c.top, c.bottom});
    column(doc, 2, 0, {"5", "6"});
    model_sheet::CellStyle bold;
    bold.font.bold = true;
    const StyleId id = doc.workbook.intern_style(bold);
    if (c.top_styled) {
      ASSERT_TRUE(doc.workbook.set_style(at(0, 0, 1), id));
    }
    auto done = doc.apply(command(
        R"({"type":"sortRange","sheet":0,"r0":0,"c0":0,"r1":1,"c1":1,"keys":[{"col":0,"ascending":true}],"hasHeader":false,"caseSensitive":false})"));
    ASSERT_TRUE(done) << done.error().to_string();
    std::string entries = c.entries;
    if (const auto s = entries.find('S'); s != std::string::npos) entries.replace(s, 1, std::to_string(id));
    EXPECT_EQ(describe(done->inverse), "compound[restoreCells(0:" + entries + ");restoreFilterState;]")
        << c.top << " / " << c.bottom;
    // Undone, every cell of the range is back as it was typed.
    ASSERT_TRUE(done->inverse);
    ASSERT_TRUE(doc.apply(*done->inverse, true));
    EXPECT_EQ(doc.cell_view(at(0, 0, 1)).input, std::string(c.top).empty() ? "" : c.top);
    EXPECT_EQ(doc.cell_view(at(0, 1, 1)).input, c.bottom);
    EXPECT_EQ(doc.workbook.cell_style_id(at(0, 0, 1)), c.top_styled ? id : 0);
  }
}

// The patch of a sort longer than the distance its views look ahead, over
// every kind of content (numbers, texts, booleans, errors, formulas, a
// spill, styled empty cells and gaps): each view equals the cell's own view
// after the sort.
TEST(Sort, PatchViewsOfALongMixedRangeEqualTheCellsViews) {
  CalcDocument doc;
  const std::vector<std::string> kinds = {"7", "t", "TRUE", "#N/A", "=A1*2", "", "'12", "1.5", "=\"x\"&B2", "text"};
  std::vector<std::string> keys, values;
  for (std::uint32_t r = 0; r < 60; ++r) {
    keys.push_back(std::to_string((r * 37) % 60));
    values.push_back(kinds[r % kinds.size()]);
  }
  column(doc, 0, 0, keys);
  column(doc, 1, 0, values);
  column(doc, 2, 0, {"=SEQUENCE(2)"});
  model_sheet::CellStyle bold;
  bold.font.bold = true;
  const StyleId id = doc.workbook.intern_style(bold);
  for (std::uint32_t r = 5; r < 60; r += 10) ASSERT_TRUE(doc.workbook.set_style(at(0, r, 1), id));
  auto done = doc.apply(command(
      R"({"type":"sortRange","sheet":0,"r0":0,"c0":0,"r1":59,"c1":1,"keys":[{"col":0,"ascending":true}],"hasHeader":false,"caseSensitive":false})"));
  ASSERT_TRUE(done) << done.error().to_string();
  ASSERT_EQ(done->patch.cells.size(), 1u);
  EXPECT_GT(done->patch.cells[0].cells.size(), 50u);
  for (const CellView& v : done->patch.cells[0].cells)
    EXPECT_EQ(v, doc.cell_view(at(0, v.row, v.col))) << v.row << "," << v.col;
  // Undone, every cell shows as it did before the sort.
  ASSERT_TRUE(done->inverse);
  ASSERT_TRUE(doc.apply(*done->inverse, true));
  for (std::uint32_t r = 0; r < 60; ++r) {
    EXPECT_EQ(doc.cell_view(at(0, r, 0)).input, keys[r]) << r;
    EXPECT_EQ(doc.cell_view(at(0, r, 1)).input, values[r]) << r;
    EXPECT_EQ(doc.workbook.cell_style_id(at(0, r, 1)), r % 10 == 5 ? id : 0) << r;
  }
}

// A sheet without spills is sorted from what the workbook's sort tells it
// moved, formulas in and beside the range or not; one with a spill by
// comparing every cell before and after. Both give the same cells, values,
// inverse, patch and undo over a table of sorts.
TEST(Sort, ToldChangesGiveWhatComparingEveryCellGives) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> rows;  // from A1, "" for no cell
    std::vector<std::pair<std::uint32_t, std::uint32_t>> styled;
    std::vector<std::uint32_t> hidden;
    engine_formula::CellRect range;
    std::vector<std::pair<std::uint32_t, bool>> keys;  // (col, ascending)
    bool header = false;
    bool columns = false;
    bool case_sensitive = false;
    bool spill = false;  // a spill on the sheet: the comparing sort runs for both
    // Cells past the rows above: (row, column, input).
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>> far = {};
    bool manual = false;
  };
  const Case cases[] = {
      {"ties and mixed kinds",
       {{"2", "a"}, {"x", "b"}, {"1", "c"}, {"TRUE", "d"}, {"#N/A", "e"}, {"", "f"}, {"2", "g"}, {"x", "h"}},
       {}, {}, {0, 0, 7, 1}, {{0, true}}},
      {"blanks, gaps and styles",
       {{"3", "", "p"}, {"", "q", ""}, {"1", "", ""}, {"2", "r", "s"}, {"", "", ""}, {"0", "", "t"}},
       {{1, 0}, {4, 1}, {2, 2}, {0, 0}}, {}, {0, 0, 5, 2}, {{0, false}}},
      {"several keys with a header",
       {{"k", "n", "v"}, {"b", "2", "x"}, {"a", "2", "y"}, {"b", "1", "z"}, {"a", "1", "w"}, {"A", "3", "u"}},
       {{0, 0}, {2, 2}}, {}, {0, 0, 5, 2}, {{0, true}, {1, false}}, true},
      {"case-sensitive texts",
       {{"b", "1"}, {"B", "2"}, {"a", "3"}, {"A", "4"}, {"'7", "5"}, {"7", "6"}},
       {}, {}, {0, 0, 5, 1}, {{0, true}}, false, false, true},
      {"equal contents land on each other",
       {{"2", "x", "-0"}, {"1", "x", "0"}, {"3", "7", "'7"}, {"0", "x", "0"}},
       {{1, 1}}, {}, {0, 0, 3, 2}, {{0, false}}},
      {"a hidden row stays",
       {{"4", "d"}, {"3", "c"}, {"2", "b"}, {"1", "a"}},
       {{2, 1}}, {1}, {0, 0, 3, 1}, {{0, true}}},
      {"columns",
       {{"3", "1", "", "2"}, {"c", "a", "x", "b"}, {"", "TRUE", "y", ""}},
       {{2, 0}, {1, 3}}, {}, {0, 0, 2, 3}, {{0, true}}, false, true},
      {"columns with a header column",
       {{"key", "3", "1", "2"}, {"v", "c", "a", "b"}},
       {}, {}, {0, 0, 1, 3}, {{0, false}}, true, true},
      {"a range wider and longer than its cells",
       {{"2", "b"}, {"1", "a"}},
       {{5, 3}, {0, 4}}, {}, {0, 0, 9, 4}, {{1, true}}},
      {"a formula reading the range",
       {{"2", "b", "", "=SUM(A1:A3)"}, {"1", "a"}, {"3", "c"}},
       {}, {}, {0, 0, 2, 1}, {{0, true}}},
      {"formulas in the moved rows",
       {{"2", "=A1*2"}, {"1", "=A2+B1"}, {"3", "x"}},
       {{0, 1}}, {}, {0, 0, 2, 1}, {{0, true}}},
      {"formulas reading past the range, absolute and as keys",
       {{"=C1", "=$C$1+C1", "5"}, {"1", "=A2", "6"}, {"=C3*2", "x", "7"}, {"", "=B1&A2"}},
       {{2, 1}}, {}, {0, 0, 2, 1}, {{0, false}}},
      {"formulas over constants and constants over formulas",
       {{"3", "=1+1", "a"}, {"1", "b", "=A2"}, {"2", "", "c"}, {"0", "=A4", ""}, {"", "", "", "=A1+A2"}},
       {}, {}, {0, 0, 3, 2}, {{0, true}}},
      {"columns with formulas",
       {{"3", "1", "2"}, {"=A1", "=B1*2", ""}, {"", "=SUM(A1:C1)", "x"}},
       {}, {}, {0, 0, 2, 2}, {{0, true}}, false, true},
      {"a spill on the sheet",
       {{"2", "b", "", "=SEQUENCE(2)"}, {"1", "a"}, {"3", "=A1"}},
       {}, {}, {0, 0, 2, 1}, {{0, true}}, false, false, false, true},
      // Far more places than stored cells: the cells are found by a walk,
      // and lines hold cells the others lack, far across.
      {"a wide range walked cell by cell",
       {{"3", "x"}, {"1", ""}, {"", "y"}, {"2", "z"}, {"0"}},
       {{1, 1}, {3, 0}}, {}, {0, 0, 4, 60}, {{0, true}}, false, false, false, false,
       {{0, 60, "w"}, {2, 45, "7"}, {4, 45, "' 8"}, {3, 59, "#DIV/0!"}}},
      {"texts that need their apostrophe back",
       {{"3", "'1"}, {"1", "'=A1"}, {"2", "'TRUE"}, {"0", " pad "}, {"4", "'#N/A"}},
       {}, {}, {0, 0, 4, 1}, {{0, false}}},
      // Entries stored later than the cells right of them in their row.
      {"cells stored out of their order across",
       {{"", "b"}, {"2", "a"}, {"", "c", "x"}}, {}, {}, {0, 0, 2, 2}, {{0, true}}, false, false, false, false,
       {{0, 0, "3"}, {2, 0, "1"}, {1, 2, "y"}}},
      {"in manual calculation",
       {{"2", "b"}, {"1", ""}, {"3", "c"}},
       {{1, 1}}, {}, {0, 0, 2, 1}, {{0, true}}, false, false, false, false, {}, true},
  };
  const auto build = [](const Case& c, StyleId& bold_id) {
    CalcDocument doc;
    for (std::uint32_t r = 0; r < c.rows.size(); ++r)
      for (std::uint32_t col = 0; col < c.rows[r].size(); ++col)
        if (!c.rows[r][col].empty()) testing::input(doc, at(0, r, col), c.rows[r][col]);
    for (const auto& [r, col, text] : c.far) testing::input(doc, at(0, r, col), text);
    if (c.manual) (void)doc.workbook.engine.set_manual(true);
    model_sheet::CellStyle bold;
    bold.font.bold = true;
    bold_id = doc.workbook.intern_style(bold);
    for (const auto& [r, col] : c.styled) EXPECT_TRUE(doc.workbook.set_style(at(0, r, col), bold_id));
    for (const std::uint32_t r : c.hidden) {
      model_sheet::RowInfo info = doc.workbook.row_info(SheetId{0}, r);
      info.hidden = true;
      EXPECT_TRUE(doc.workbook.set_row_info(SheetId{0}, r, info));
    }
    return doc;
  };
  // Every cell's input and own style over a window past the range.
  const auto cells_of = [](const CalcDocument& doc) {
    std::string out;
    for (std::uint32_t r = 0; r < 12; ++r)
      for (std::uint32_t col = 0; col < 64; ++col)
        out += doc.cell_view(at(0, r, col)).input + "/" + doc.cell_view(at(0, r, col)).display + "/" +
               std::to_string(doc.workbook.cell_style_id(at(0, r, col))) + " ";
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StyleId told_style = 0, compared_style = 0;
    CalcDocument told = build(c, told_style);
    CalcDocument compared = build(c, compared_style);
    ASSERT_EQ(told_style, compared_style);
    EXPECT_EQ(model_sheet::sortfilter::sort_tells_changes(told.workbook, SheetId{0}), !c.spill);
    const std::string before = cells_of(told);
    model_sheet::SortSpec spec;
    for (const auto& [col, ascending] : c.keys) {
      model_sheet::SortKey key;
      key.col = col;
      key.ascending = ascending;
      spec.keys.push_back(key);
    }
    spec.has_header = c.header;
    spec.columns = c.columns;
    spec.case_sensitive = c.case_sensitive;
    const RangeRef range(SheetId{0}, c.range.r0, c.range.c0, c.range.r1, c.range.c1);
    auto a = handlers::sort(told, range, spec);
    auto b = handlers::detail::sort_by_comparing(compared, range, spec);
    ASSERT_TRUE(a && b);
    EXPECT_NE(cells_of(told), before);
    EXPECT_EQ(cells_of(told), cells_of(compared));
    // A spill far off the window sends every cell through the engine's
    // general write instead of moving constants in place: the same cells.
    StyleId written_style = 0;
    CalcDocument written = build(c, written_style);
    testing::input(written, at(0, 40, 90), "=SEQUENCE(2)");
    ASSERT_TRUE(written.workbook.sort_range(range, spec));
    EXPECT_EQ(cells_of(told), cells_of(written));
    EXPECT_EQ(describe(a->inverse), describe(b->inverse));
    EXPECT_EQ(a->patch.cells, b->patch.cells);
    EXPECT_EQ(a->patch.sheets, b->patch.sheets);
    // Undone, both are back as they were.
    ASSERT_TRUE(a->inverse && b->inverse);
    ASSERT_TRUE(told.apply(*a->inverse, true));
    ASSERT_TRUE(compared.apply(*b->inverse, true));
    EXPECT_EQ(cells_of(told), before);
    EXPECT_EQ(cells_of(compared), before);
  }
}

// Random small sheets of constants and formulas (reading their own line,
// other lines, past the range, absolutely, as keys) beside formulas off the
// range: the told sort with its moves in place gives the cells, values,
// inverse and patch that comparing every cell gives, and the cells that
// the engine's general write (a spill far off) gives.
TEST(Sort, ToldSortsOfRandomSheetsWithFormulasGiveWhatComparingGives) {
  constexpr std::uint32_t kRows = 7, kCols = 4;
  const auto inputs = [](std::uint32_t seed) {
    std::mt19937 rng(seed);
    const auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
    const auto a1 = [&](std::uint32_t r, std::uint32_t c) {
      return std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1);
    };
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>> out;
    for (std::uint32_t r = 0; r < kRows; ++r) {
      for (std::uint32_t c = 0; c < kCols; ++c) {
        switch (pick(9)) {
          case 0: case 1: out.emplace_back(r, c, std::to_string(pick(5))); break;
          case 2: out.emplace_back(r, c, "t" + std::to_string(pick(3))); break;
          case 3: out.emplace_back(r, c, "=" + a1(r, (c + 1) % kCols) + "+1"); break;
          case 4: out.emplace_back(r, c, "=" + a1(pick(kRows), pick(kCols)) + "&\"x\""); break;
          case 5: out.emplace_back(r, c, "=$A$1*2"); break;
          case 6: out.emplace_back(r, c, "=SUM(A1:C" + std::to_string(kRows) + ")"); break;
          default: break;
        }
      }
    }
    out.emplace_back(pick(kRows), 5, "=A" + std::to_string(pick(kRows) + 1) + "&B2");
    out.emplace_back(0, 10, "=1+1");
    return out;
  };
  const auto build = [&](std::uint32_t seed, bool spill) {
    CalcDocument doc;
    for (const auto& [r, c, text] : inputs(seed)) testing::input(doc, at(0, r, c), text);
    if (spill) testing::input(doc, at(0, 40, 90), "=SEQUENCE(2)");
    return doc;
  };
  const auto cells_of = [](const CalcDocument& doc) {
    std::string out;
    for (std::uint32_t r = 0; r < kRows + 1; ++r)
      for (std::uint32_t col = 0; col < 11; ++col)
        out += doc.cell_view(at(0, r, col)).input + "/" + doc.cell_view(at(0, r, col)).display + " ";
    return out;
  };
  for (std::uint32_t seed = 0; seed < 120; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed + 1000);
    model_sheet::SortSpec spec;
    spec.columns = rng() % 4 == 0;
    for (std::uint32_t k = 0, n = 1 + rng() % 2; k < n; ++k) {
      model_sheet::SortKey key;
      key.col = static_cast<std::uint32_t>(rng() % 3);
      key.ascending = rng() % 2 == 0;
      spec.keys.push_back(key);
    }
    spec.has_header = rng() % 5 == 0;
    const RangeRef range(SheetId{0}, 0, 0, spec.columns ? 2 : kRows - 1, 2);
    CalcDocument told = build(seed, false);
    CalcDocument compared = build(seed, false);
    CalcDocument written = build(seed, true);
    const std::string before = cells_of(told);
    ASSERT_TRUE(model_sheet::sortfilter::sort_tells_changes(told.workbook, SheetId{0}));
    auto a = handlers::sort(told, range, spec);
    auto b = handlers::detail::sort_by_comparing(compared, range, spec);
    ASSERT_TRUE(a && b && written.workbook.sort_range(range, spec));
    EXPECT_EQ(cells_of(told), cells_of(compared));
    EXPECT_EQ(cells_of(told), cells_of(written));
    EXPECT_EQ(describe(a->inverse), describe(b->inverse));
    EXPECT_EQ(a->patch.cells, b->patch.cells);
    ASSERT_TRUE(a->inverse && told.apply(*a->inverse, true));
    EXPECT_EQ(cells_of(told), before);
  }
}

// A long sort without formulas prints its restore entries while the patch
// is written: the same inverse and patch as comparing every cell, and
// undone every cell is back.
TEST(Sort, ALongToldSortGivesWhatComparingGives) {
  constexpr std::uint32_t kRows = 40'000;
  const auto build = [] {
    CalcDocument doc;
    doc.workbook.begin_batch();
    for (std::uint32_t r = 0; r < kRows; ++r) {
      testing::input(doc, at(0, r, 0), std::to_string((r * 7919u) % 1000));
      testing::input(doc, at(0, r, 1), r % 3 == 0 ? "'" + std::to_string(r) : "t" + std::to_string(r % 97));
    }
    (void)doc.workbook.end_batch();
    return doc;
  };
  CalcDocument told = build();
  CalcDocument compared = build();
  const RangeRef range(SheetId{0}, 0, 0, kRows - 1, 1);
  model_sheet::SortSpec spec;
  spec.keys.push_back(model_sheet::SortKey{});
  auto a = handlers::sort(told, range, spec);
  auto b = handlers::detail::sort_by_comparing(compared, range, spec);
  ASSERT_TRUE(a && b && a->inverse && b->inverse);
  EXPECT_EQ(describe(a->inverse), describe(b->inverse));
  EXPECT_EQ(a->patch.cells, b->patch.cells);
  ASSERT_TRUE(told.apply(*a->inverse, true));
  const CalcDocument fresh = build();
  for (std::uint32_t r = 0; r < kRows; r += 7)
    for (std::uint32_t col = 0; col < 2; ++col)
      ASSERT_EQ(told.cell_view(at(0, r, col)), fresh.cell_view(at(0, r, col))) << r << "," << col;
}

TEST(Sort, UndoAndRedoPutCellsAndTheSortStateBack) {
  const char* commands[] = {
      R"({"type":"sortRange","sheet":0,"r0":0,"c0":0,"r1":5,"c1":1,"keys":[{"col":1,"ascending":false}],"hasHeader":true,"caseSensitive":false})",
      R"({"type":"sortSheetByColumn","sheet":0,"row":2,"col":0,"ascending":true})",
      R"({"type":"sortSheetByColumn","sheet":0,"row":0,"col":1,"ascending":false})",
  };
  for (const char* text : commands) {
    Host host(people(), 10);
    testing::expect_round_trip(host, command(text), text);
    EXPECT_EQ(host.document().workbook.sort_state(SheetId{0}).has_value(), true) << text;
    ASSERT_TRUE(host.undo());
    EXPECT_FALSE(host.document().workbook.sort_state(SheetId{0}).has_value()) << text;
  }
}

TEST(Sort, SheetByColumnFindsTheRegionAndItsHeader) {
  Host host(people(), 10);
  ASSERT_TRUE(host.apply(command(R"({"type":"sortSheetByColumn","sheet":0,"row":3,"col":1,"ascending":true})")));
  EXPECT_EQ(shown(host.document(), 0, 0, 5), "Name,ann,bob,cid,dan,eve");
  EXPECT_EQ(shown(host.document(), 1, 0, 5), "Score,1,2,3,4,5");

  // Inside an AutoFilter the filter's range is sorted with its first row as
  // header, whatever it holds; one row below, the current region is used.
  CalcDocument doc;
  column(doc, 0, 0, {"5", "3", "1", "4"});
  model_sheet::AutoFilter filter{0, 0, 2, 0, {}};
  ASSERT_TRUE(doc.workbook.set_auto_filter(SheetId{0}, filter));
  ASSERT_TRUE(doc.apply(command(R"({"type":"sortSheetByColumn","sheet":0,"row":1,"col":0,"ascending":true})")));
  EXPECT_EQ(shown(doc, 0, 0, 3), "5,1,3,4");
  ASSERT_TRUE(doc.apply(command(R"({"type":"sortSheetByColumn","sheet":0,"row":3,"col":0,"ascending":true})")));
  EXPECT_EQ(shown(doc, 0, 0, 3), "1,3,4,5");
}

// The region a sort by one column finds is held to the cell bound of every
// range a command names, as sortRange is: an AutoFilter over five whole
// columns is refused and changes nothing.
TEST(Sort, SheetByColumnHoldsItsRegionToTheCellBound) {
  CalcDocument doc;
  column(doc, 1, 0, {"b", "3", "1"});
  ASSERT_TRUE(doc.workbook.set_auto_filter(SheetId{0}, model_sheet::AutoFilter{0, 0, 1'048'575, 4, {}}));
  const std::string before = sheets_snapshot(doc);
  for (const char* command_text : {R"({"type":"sortSheetByColumn","sheet":0,"row":2,"col":1,"ascending":true})",
                                   R"({"type":"sortRange","sheet":0,"r0":0,"c0":0,"r1":1048575,"c1":4,"keys":[{"col":1,"ascending":true}],"hasHeader":true,"caseSensitive":false})"}) {
    auto sorted = doc.apply(command(command_text));
    ASSERT_FALSE(sorted) << command_text;
    EXPECT_EQ(sorted.error().kind(), CalcError::Kind::TooLarge) << command_text;
    EXPECT_EQ(sheets_snapshot(doc), before) << command_text;
  }
}

TEST(Sort, HeaderGuess) {
  struct Case {
    const char* what;
    std::vector<std::string> a, b;  // columns A and B from row 0
    bool bold_first = false;
    bool header;
  } cases[] = {
      {"texts over a row with a number", {"Name", "x"}, {"Kind", "1"}, false, true},
      {"texts over texts, same style", {"Name", "x"}, {"Kind", "y"}, false, false},
      {"texts over texts, the key cell bold", {"Name", "x"}, {"Kind", "y"}, true, true},
      {"a number in the first row", {"Name", "x"}, {"1", "y"}, false, false},
      {"a blank first row cell over a blank", {"Name", "x"}, {"", ""}, false, true},
      {"a formula giving text counts as text", {"=\"N\"&\"ame\"", "x"}, {"Kind", "2"}, false, true},
      {"a formula giving a number does not", {"=1+1", "x"}, {"Kind", "2"}, false, false},
      {"one row", {"Name"}, {"Kind"}, false, false},
  };
  for (const Case& c : cases) {
    CalcDocument doc;
    column(doc, 0, 0, c.a);
    column(doc, 1, 0, c.b);
    if (c.bold_first) {
      model_sheet::CellStyle bold;
      bold.font.bold = true;
      const StyleId id = doc.workbook.intern_style(bold);
      ASSERT_TRUE(doc.workbook.set_style(at(0, 0, 0), id));
    }
    const RangeRef region(SheetId{0}, 0, 0, static_cast<std::uint32_t>(c.a.size() - 1), 1);
    EXPECT_EQ(handlers::detail::looks_like_header(doc.workbook, region, 0), c.header) << c.what;
  }
  // A first row of blanks only has no header.
  CalcDocument blank;
  column(blank, 0, 1, {"x"});
  EXPECT_FALSE(handlers::detail::looks_like_header(blank.workbook, RangeRef(SheetId{0}, 0, 0, 1, 0), 0));
}

TEST(Sort, RefusalsChangeNothing) {
  struct Case {
    const char* command;
    const char* error;
  } cases[] = {
      {R"({"type":"sortRange","sheet":0,"r0":0,"c0":0,"r1":5,"c1":1,"keys":[],"hasHeader":true,"caseSensitive":false})",
       "invalid range"},
      {R"({"type":"sortRange","sheet":0,"r0":0,"c0":0,"r1":5,"c1":1,"keys":[{"col":4,"ascending":true}],"hasHeader":true,"caseSensitive":false})",
       "invalid range"},
      {R"({"type":"sortRange","sheet":0,"r0":0,"c0":0,"r1":1048575,"c1":4,"keys":[{"col":0,"ascending":true}],"hasHeader":true,"caseSensitive":false})",
       "range has more than 4194304 cells"},
      {R"({"type":"sortRange","sheet":3,"r0":0,"c0":0,"r1":5,"c1":1,"keys":[{"col":0,"ascending":true}],"hasHeader":true,"caseSensitive":false})",
       "unknown sheet 3"},
      // D1:E2 is merged; the spill of F1 covers F1:F3.
      {R"({"type":"sortRange","sheet":0,"r0":0,"c0":0,"r1":5,"c1":4,"keys":[{"col":0,"ascending":true}],"hasHeader":true,"caseSensitive":false})",
       "cannot sort a range containing merged cells"},
      {R"({"type":"sortRange","sheet":0,"r0":1,"c0":5,"r1":5,"c1":5,"keys":[{"col":5,"ascending":true}],"hasHeader":false,"caseSensitive":false})",
       "You can't change part of an array."},
      {R"({"type":"sortSheetByColumn","sheet":0,"row":1048576,"col":0,"ascending":true})", "invalid range"},
      {R"({"type":"sortSheetByColumn","sheet":0,"row":0,"col":16384,"ascending":true})", "invalid range"},
      {R"({"type":"sortSheetByColumn","sheet":9,"row":0,"col":0,"ascending":true})", "unknown sheet 9"},
  };
  for (const Case& c : cases) {
    CalcDocument doc = people();
    ASSERT_TRUE(doc.workbook.merge_cells(RangeRef(SheetId{0}, 0, 3, 1, 4)));
    testing::input(doc, at(0, 0, 5), "=SEQUENCE(3)");
    Host host(std::move(doc), 10);
    const std::string before = sheets_snapshot(host.document());
    auto done = host.apply(command(c.command));
    ASSERT_FALSE(done) << c.command;
    EXPECT_EQ(done.error().to_string(), c.error) << c.command;
    EXPECT_EQ(sheets_snapshot(host.document()), before) << c.command;
    EXPECT_EQ(host.undo_depth(), 0u);
    EXPECT_EQ(host.revision(), 0u);
  }
}

// ---- AutoFilter and the filter operations ----------------------------------------------

// people() with an AutoFilter over A1:B6.
CalcDocument filtered_people() {
  CalcDocument doc = people();
  auto set = doc.apply(command(R"({"type":"setAutoFilter","sheet":0,"range":{"r0":0,"c0":0,"r1":0,"c1":0}})"));
  EXPECT_TRUE(set);
  return doc;
}

TEST(Filter, SetAutoFilterWidensOneCellAndShowsTheOldFiltersRows) {
  CalcDocument doc = filtered_people();
  const auto& filter = doc.workbook.auto_filter(SheetId{0});
  ASSERT_TRUE(filter);
  EXPECT_EQ(std::tuple(filter->r0, filter->c0, filter->r1, filter->c1), std::tuple(0u, 0u, 5u, 1u));

  auto hide = doc.apply(command(R"({"type":"setFilterColumn","sheet":0,"col":0,"filter":{"kind":"values","values":["ann","bob"]}})"));
  ASSERT_TRUE(hide);
  EXPECT_EQ(hidden_rows(doc, 0, 6), "1f 3f 5f ");
  // Removing the filter shows its rows; the inverse hides them again and
  // brings back the filter column.
  auto removed = doc.apply(command(R"({"type":"setAutoFilter","sheet":0})"));
  ASSERT_TRUE(removed);
  EXPECT_EQ(hidden_rows(doc, 0, 6), "");
  EXPECT_FALSE(doc.workbook.auto_filter(SheetId{0}));
  EXPECT_EQ(describe(removed->inverse), "compound[restoreRows;restoreFilterState;]");
  EXPECT_EQ(rows_of(removed->patch), "0:1 3 5 ");
  ASSERT_TRUE(doc.apply(*removed->inverse, true));
  EXPECT_EQ(hidden_rows(doc, 0, 6), "1f 3f 5f ");
  ASSERT_TRUE(doc.workbook.auto_filter(SheetId{0}));
  EXPECT_EQ(doc.workbook.auto_filter(SheetId{0})->columns.size(), 1u);

  // On a sheet without a filter: only the filter state, and an empty row list.
  CalcDocument fresh = people();
  auto first = fresh.apply(command(R"({"type":"setAutoFilter","sheet":0,"range":{"r0":0,"c0":0,"r1":5,"c1":1}})"));
  ASSERT_TRUE(first);
  // (The road keeps a compound of one command as that command.)
  EXPECT_EQ(describe(first->inverse), "restoreFilterState");
  EXPECT_EQ(rows_of(first->patch), "0:");
  ASSERT_TRUE(first->patch.sheets);
  EXPECT_TRUE((*first->patch.sheets)[0].auto_filter.has_value());
}

TEST(Filter, OperationsGiveTheirInverseAndRowPatch) {
  struct Step {
    const char* command;
    const char* hidden;    // rows hidden after it
    const char* inverse;
    const char* rows;      // the patch's rows
  };
  // Row 2 (ann) is hidden by hand first.
  const Step steps[] = {
      {R"({"type":"setFilterColumn","sheet":0,"col":1,"filter":{"kind":"custom","criteria":[{"op":"gt","value":"2"}],"and":true}})",
       "2 4f ", "compound[restoreRows;restoreFilterState;]", "0:4hf "},
      {R"({"type":"reapplyFilter","sheet":0})", "2 4f ", "restoreFilterState", "0:"},
      {R"({"type":"setFilterColumn","sheet":0,"col":0,"filter":{"kind":"values","values":["dan","bob"]}})",
       "2 3f 4f 5f ", "compound[restoreRows;restoreFilterState;]", "0:3hf 5hf "},
      {R"({"type":"setFilterColumn","sheet":0,"col":1})", "2 3f 5f ", "compound[restoreRows;restoreFilterState;]", "0:4 "},
      {R"({"type":"clearFilters","sheet":0})", "2 ", "compound[restoreRows;restoreFilterState;]", "0:3 5 "},
  };
  CalcDocument doc = filtered_people();
  ASSERT_TRUE(doc.apply(command(R"({"type":"setRowHidden","sheet":0,"row":2,"hidden":true})")));
  for (const Step& s : steps) {
    auto done = doc.apply(command(s.command));
    ASSERT_TRUE(done) << s.command << ": " << done.error().to_string();
    EXPECT_EQ(hidden_rows(doc, 0, 6), s.hidden) << s.command;
    EXPECT_EQ(describe(done->inverse), s.inverse) << s.command;
    EXPECT_EQ(rows_of(done->patch), s.rows) << s.command;
    ASSERT_TRUE(done->patch.sheets) << s.command;
    EXPECT_EQ(done->patch.sheets->size(), 1u);
  }
  // clearFilters keeps the range and drops the columns.
  const auto& filter = doc.workbook.auto_filter(SheetId{0});
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->r1, 5u);
  EXPECT_TRUE(filter->columns.empty());
}

// The sheet info counts the AutoFilter's rows its filters hide, over the
// whole range, and every command that changes rows of a filtering sheet
// sends it again: a filtered row shown by hand leaves the count.
TEST(Filter, SheetInfoCountsTheRowsTheFiltersHide) {
  struct Step {
    const char* command;
    std::uint32_t filtered;
  };
  const Step steps[] = {
      {R"({"type":"setFilterColumn","sheet":0,"col":1,"filter":{"kind":"custom","criteria":[{"op":"gt","value":"2"}],"and":true}})", 2},
      {R"({"type":"setFilterColumn","sheet":0,"col":0,"filter":{"kind":"values","values":["dan","bob"]}})", 4},
      {R"({"type":"setRowHidden","sheet":0,"row":3,"hidden":false})", 3},
      // Hidden by hand, not by the filters.
      {R"({"type":"setRowHidden","sheet":0,"row":1,"hidden":true})", 3},
      {R"({"type":"clearFilters","sheet":0})", 0},
  };
  CalcDocument doc = filtered_people();
  for (const Step& s : steps) {
    auto done = doc.apply(command(s.command));
    ASSERT_TRUE(done) << s.command << ": " << done.error().to_string();
    ASSERT_TRUE(done->patch.sheets) << s.command;
    EXPECT_EQ(done->patch.sheets->front().filtered_rows, s.filtered) << s.command;
  }
  // Without a filtered column rows change without the sheet list.
  auto plain = doc.apply(command(R"({"type":"setRowHidden","sheet":0,"row":2,"hidden":true})"));
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->patch.sheets);
}

TEST(Filter, ReapplyFollowsEditedValuesAndRecalculates) {
  CalcDocument doc = filtered_people();
  testing::input(doc, at(0, 8, 1), "=SUBTOTAL(109,B2:B6)");
  ASSERT_TRUE(doc.apply(command(R"({"type":"setFilterColumn","sheet":0,"col":1,"filter":{"kind":"custom","criteria":[{"op":"lt","value":"4"}],"and":true}})")));
  EXPECT_EQ(doc.cell_view(at(0, 8, 1)).display, "6");
  testing::input(doc, at(0, 2, 1), "9");  // ann no longer passes
  auto done = doc.apply(command(R"({"type":"reapplyFilter","sheet":0})"));
  ASSERT_TRUE(done);
  EXPECT_EQ(rows_of(done->patch), "0:2hf ");
  EXPECT_EQ(doc.cell_view(at(0, 8, 1)).display, "5");
  ASSERT_EQ(done->patch.cells.size(), 1u);
  EXPECT_EQ(done->patch.cells[0].cells.size(), 1u);
}

TEST(Filter, UndoAndRedoRestoreHiddenAndFilteredFlags) {
  const char* commands[] = {
      R"({"type":"setFilterColumn","sheet":0,"col":0,"filter":{"kind":"values","values":["ann"]}})",
      R"({"type":"setAutoFilter","sheet":0})",
      R"({"type":"setAutoFilter","sheet":0,"range":{"r0":2,"c0":0,"r1":5,"c1":1}})",
      R"({"type":"clearFilters","sheet":0})",
  };
  for (const char* text : commands) {
    CalcDocument doc = filtered_people();
    ASSERT_TRUE(doc.apply(command(R"({"type":"setFilterColumn","sheet":0,"col":1,"filter":{"kind":"values","values":["1","2","3"]}})")));
    ASSERT_TRUE(doc.apply(command(R"({"type":"setRowHidden","sheet":0,"row":2,"hidden":true})")));
    Host host(std::move(doc), 10);
    testing::expect_round_trip(host, command(text), text);
  }
}

TEST(Filter, RefusalsOfTheFilterOperations) {
  struct Case {
    bool with_filter;
    const char* command;
    const char* error;
  } cases[] = {
      {true, R"({"type":"setFilterColumn","sheet":4,"col":0})", "unknown sheet 4"},
      {false, R"({"type":"setFilterColumn","sheet":0,"col":0})", "the sheet has no AutoFilter"},
      {false, R"({"type":"clearFilters","sheet":0})", "the sheet has no AutoFilter"},
      {false, R"({"type":"reapplyFilter","sheet":0})", "the sheet has no AutoFilter"},
      {true, R"({"type":"setFilterColumn","sheet":0,"col":2,"filter":{"kind":"values","values":["x"]}})", "invalid range"},
      {true, R"({"type":"setAutoFilter","sheet":0,"range":{"r0":0,"c0":0,"r1":1048576,"c1":0}})", "invalid range"},
      {true, R"({"type":"setAutoFilter","sheet":0,"range":{"r0":0,"c0":0,"r1":1048575,"c1":4}})",
       "range has more than 4194304 cells"},
      {true, R"({"type":"setAutoFilter","sheet":2})", "unknown sheet 2"},
  };
  for (const Case& c : cases) {
    CalcDocument doc = c.with_filter ? filtered_people() : people();
    if (c.with_filter) {
      ASSERT_TRUE(doc.apply(command(R"({"type":"setFilterColumn","sheet":0,"col":0,"filter":{"kind":"values","values":["ann"]}})")));
    }
    Host host(std::move(doc), 10);
    const std::string before = sheets_snapshot(host.document());
    auto done = host.apply(command(c.command));
    ASSERT_FALSE(done) << c.command;
    EXPECT_EQ(done.error().to_string(), c.error) << c.command;
    EXPECT_EQ(sheets_snapshot(host.document()), before) << c.command;
    EXPECT_EQ(host.revision(), 0u);
  }
}

// A filter operation that fails after it wrote rows puts the rows back as
// well as the filter state, so the refused command changes nothing.
TEST(Filter, AFailureAfterWrittenRowsRestoresTheRows) {
  const char* commands[] = {
      R"({"type":"setFilterColumn","sheet":0,"col":0,"filter":{"kind":"values","values":["ann"]}})",
      R"({"type":"clearFilters","sheet":0})",
      R"({"type":"setAutoFilter","sheet":0})",
      R"({"type":"setAutoFilter","sheet":0,"range":{"r0":0,"c0":0,"r1":3,"c1":1}})",
  };
  for (const char* text : commands) {
    CalcDocument doc = filtered_people();
    ASSERT_TRUE(doc.apply(command(R"({"type":"setFilterColumn","sheet":0,"col":1,"filter":{"kind":"values","values":["1","3","5"]}})")));
    ASSERT_TRUE(doc.apply(command(R"({"type":"setRowHidden","sheet":0,"row":3,"hidden":true})")));
    Host host(std::move(doc), 10);
    const std::string before = sheets_snapshot(host.document());
    const std::string rows_before = hidden_rows(host.document(), 0, 6);
    ASSERT_EQ(rows_before, "1f 3 4f ");
    bool wrote = false;
    road::FaultHook seam;
    seam.at = [&](CalcDocument& d, road::Point p, std::size_t) -> std::optional<CalcError> {
      if (p != road::Point::FilterRows) return std::nullopt;
      wrote = hidden_rows(d, 0, 6) != rows_before;
      return CalcError::goal_seek("injected");
    };
    road::fault_hook = &seam;
    auto done = host.apply(command(text));
    road::fault_hook = nullptr;
    ASSERT_FALSE(done) << text;
    EXPECT_EQ(done.error().to_string(), "goal seek: injected") << text;
    EXPECT_TRUE(wrote) << text << ": the operation should have written rows before the fault";
    EXPECT_EQ(hidden_rows(host.document(), 0, 6), rows_before) << text;
    EXPECT_EQ(sheets_snapshot(host.document()), before) << text;
    EXPECT_EQ(host.undo_depth(), 0u);
  }
}

TEST(Filter, RowsChangedSinceTheSnapshot) {
  CalcDocument doc;
  model_sheet::RowInfo tall;
  tall.height = 30;
  model_sheet::RowInfo hidden;
  hidden.hidden = true;
  ASSERT_TRUE(doc.workbook.set_row_info(SheetId{0}, 2, tall));
  ASSERT_TRUE(doc.workbook.set_row_info(SheetId{0}, 4, tall));
  const handlers::detail::RowSnapshot snapshot = doc.workbook.rows(SheetId{0});
  ASSERT_TRUE(doc.workbook.set_row_info(SheetId{0}, 2, model_sheet::RowInfo{}));  // gone
  ASSERT_TRUE(doc.workbook.set_row_info(SheetId{0}, 3, hidden));                  // new
  ASSERT_TRUE(doc.workbook.set_row_info(SheetId{0}, 4, tall));                    // same
  const auto changes = handlers::detail::rows_changed_since(doc.workbook, SheetId{0}, snapshot);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].first, 2u);
  EXPECT_EQ(changes[0].second, tall);
  EXPECT_EQ(changes[1].first, 3u);
  EXPECT_EQ(changes[1].second, model_sheet::RowInfo{});
}

TEST(Filter, ValuesOfAColumnFollowTheOtherColumnsFilters) {
  CalcDocument doc = filtered_people();
  auto all = doc.filter_values(SheetId{0}, 0);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->size(), 5u);
  ASSERT_TRUE(doc.apply(command(R"({"type":"setFilterColumn","sheet":0,"col":1,"filter":{"kind":"values","values":["1","2"]}})")));
  auto some = doc.filter_values(SheetId{0}, 0);
  ASSERT_TRUE(some);
  ASSERT_EQ(some->size(), 2u);
  EXPECT_EQ((*some)[0].display, "ann");
  EXPECT_EQ((*some)[1].display, "bob");
  EXPECT_EQ(doc.filter_values(SheetId{0}, 3).error().to_string(), "invalid range");
}

}  // namespace
}  // namespace calc_core
