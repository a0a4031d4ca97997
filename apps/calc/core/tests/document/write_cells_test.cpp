// All-or-nothing cell writes: checks before any change, roll-back that leaves
// the workbook's snapshot byte for byte as it was, the inverse per sheet and
// the patch of written and recalculated cells.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "block_writes.h"
#include "doc_support.h"
#include "calc_core/document/document.h"
#include "codec/json.h"
#include "describe.h"
#include "model_sheet/snapshot/snapshot.h"

namespace calc_core {
namespace {

using testing::at;

using engine_formula::CellCoord;
using engine_formula::Value;
using testing::describe;

// Exercises batches of cell writes on a small two-sheet workbook, handed over either as one list
// or block by block. After each batch the tests turn the patch and the inverse into short texts
// and compare those, and they compare whole snapshots to show that a failed batch or an applied
// inverse brings back the starting state. Tests that loop over cases on one document depend on
// this, because the next case starts from what the last one left. The block tests take the result
// of a single batch on a twin document as their reference.
Write input(CellCoord c, std::string text, std::optional<StyleId> style = std::nullopt) {
  return Write{c, WriteContent{WriteContent::Input{std::move(text)}}, style};
}
// Carries a ready value rather than typed text, so nothing is parsed: the text "12" written this
// way stays text. A default Value clears the cell.
Write constant(CellCoord c, Value v) { return Write{c, WriteContent{WriteContent::Value{std::move(v)}}, std::nullopt}; }

// Covers the whole workbook, so a stray change in a cell, sheet or style that no check names still
// shows up as a difference.
std::string snapshot(const CalcDocument& doc) { return model_sheet::snapshot::write(doc.workbook.to_snapshot()); }

// Writes each sheet as its id and a colon, then (row,col) and the display text per cell, then a
// space; hence the trailing space in the expected texts. Nothing is sorted here, so a comparison
// also checks the order of the patch.
std::string cells_of(const CalcPatch& p) {
  std::string out;
  for (const SheetCells& g : p.cells) {
    out += std::to_string(g.sheet.id) + ":";
    for (const CellView& v : g.cells) out += "(" + std::to_string(v.row) + "," + std::to_string(v.col) + ")" + v.display;
    out += " ";
  }
  return out;
}

// Each test gets a fresh document: A1 holds 1 in bold, B1 holds =A1*10, and a second, empty sheet
// has id 1. B1 shows whether readers of a changed cell are recalculated, or put back after a
// failure.
class WriteCells : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(doc.workbook.set_input(at(0, 0, 0), "1"));
    ASSERT_TRUE(doc.workbook.set_input(at(0, 0, 1), "=A1*10"));
    model_sheet::CellStyle bold;
    bold.font.bold = true;
    styled = doc.workbook.intern_style(bold);
    // Gives A1 a style other than 0, so an inverse that forgot styles would not match.
    ASSERT_TRUE(doc.workbook.set_style(at(0, 0, 0), styled));
    auto added = doc.workbook.add_sheet("Two");
    ASSERT_TRUE(added);
  }
  CalcDocument doc;
  StyleId styled = 0;
};

TEST_F(WriteCells, WritesRecalculatesAndRecordsTheInverse) {
  std::vector<Write> writes;
  writes.push_back(input(at(0, 0, 0), "5"));
  writes.push_back(input(at(0, 3, 3), "x", styled));
  writes.push_back(input(at(0, 0, 0), "7"));  // written twice: recorded once, ends with 7
  // Neither content nor style: the cell keeps what it has, yet it is listed in both the patch and
  // the inverse.
  writes.push_back(Write{at(0, 2, 2), std::nullopt, std::nullopt});
  auto applied = doc.write_cells(std::move(writes));
  ASSERT_TRUE(applied) << applied.error().to_string();
  // B1 was not written but follows A1, 7*10=70, so the patch includes it. The cells come in row
  // order here, although (3,3) was written before (2,2).
  EXPECT_EQ(cells_of(applied->patch), "0:(0,0)7(0,1)70(2,2)(3,3)x ");
  ASSERT_TRUE(applied->inverse);
  // The inverse keeps the order of first writing and the state before the batch: A1 goes back to
  // "1", not to the intermediate "5". B1 is missing because its formula did not change; restoring
  // A1 recalculates it.
  EXPECT_EQ(describe(*applied->inverse), R"(restoreCells(0:[0,0,"1",)" + std::to_string(styled) +
                                             R"(][3,3,"",0][2,2,"",0]))");
  EXPECT_EQ(doc.workbook.cell_style_id(at(0, 3, 3)), styled);
  EXPECT_FALSE(applied->patch.cycle);
}

TEST_F(WriteCells, TwoSheetsGiveACompoundLowerSheetFirst) {
  std::vector<Write> writes;
  // Sheet 1 is written first on purpose: both the inverse and the patch must still begin with
  // sheet 0.
  writes.push_back(input(at(1, 0, 0), "a"));
  writes.push_back(input(at(0, 5, 0), "b"));
  auto applied = doc.write_cells(std::move(writes));
  ASSERT_TRUE(applied);
  EXPECT_EQ(describe(*applied->inverse), R"(compound[restoreCells(0:[5,0,"",0]);restoreCells(1:[0,0,"",0]);])");
  EXPECT_EQ(cells_of(applied->patch), "0:(5,0)b 1:(0,0)a ");
}

TEST_F(WriteCells, EmptyListAndContentKinds) {
  auto none = doc.write_cells({});
  ASSERT_TRUE(none);
  // An empty list succeeds and still yields an inverse, a compound with no members, so a caller
  // can treat it like any other edit.
  EXPECT_EQ(describe(*none->inverse), "compound[]");
  EXPECT_TRUE(none->patch.cells.empty());

  std::vector<Write> writes;
  // The value is text that looks like a number. Its input form gets a leading apostrophe, without
  // which typing it back would give the number 12.
  writes.push_back(constant(at(0, 4, 0), Value::from_text("12")));
  // Empty input clears the formula, and the inverse must hold "=A1*10" rather than the computed
  // 10.
  writes.push_back(input(at(0, 0, 1), ""));
  auto applied = doc.write_cells(std::move(writes));
  ASSERT_TRUE(applied);
  EXPECT_EQ(doc.cell_view(at(0, 4, 0)).kind, CellKind::Text);
  EXPECT_EQ(doc.cell_view(at(0, 4, 0)).input, "'12");
  EXPECT_TRUE(doc.workbook.content(at(0, 0, 1)).is_empty());
  EXPECT_EQ(describe(*applied->inverse), R"(restoreCells(0:[4,0,"",0][0,1,"=A1*10",0]))");
}

TEST_F(WriteCells, CheckedBeforeAnyChange) {
  struct Case {
    const char* what;
    Write bad;
    const char* message;
    std::string_view code;
  };
  // The grid ends at row 1048575 and column 16383, counted from 0, so these are the first
  // coordinates outside it. The table holds style 0 and the bold one, which makes 2 the first
  // unknown id.
  const Case cases[] = {
      {"row past the grid", input(at(0, 1048576, 0), "1"), "cell coordinate out of range", "invalid_coord"},
      {"column past the grid", input(at(0, 0, 16384), "1"), "cell coordinate out of range", "invalid_coord"},
      {"style past the table", input(at(0, 1, 1), "1", StyleId{2}), "", "unknown_style"},
  };
  for (const Case& c : cases) {
    const std::string before = snapshot(doc);
    std::vector<Write> writes;
    // A valid write goes ahead of the bad one: had it been carried out before the checks, the 99
    // would show in the snapshot.
    writes.push_back(input(at(0, 0, 0), "99"));
    writes.push_back(c.bad);
    auto r = doc.write_cells(std::move(writes));
    ASSERT_FALSE(r) << c.what;
    ASSERT_TRUE(r.error().model()) << c.what;
    EXPECT_EQ(r.error().model()->code(), c.code) << c.what;
    // An empty message means that only the code is compared.
    if (*c.message) {
      EXPECT_EQ(r.error().to_string(), c.message) << c.what;
    }
    EXPECT_EQ(snapshot(doc), before) << c.what;
  }
}

TEST_F(WriteCells, FailingWriteRollsEverythingBack) {
  struct Case {
    const char* what;
    Write bad;
    std::string_view code;
  };
  const Case cases[] = {
      {"a formula that does not parse", input(at(0, 0, 2), "=1+"), "invalid_formula"},
      {"an unknown sheet", input(at(9, 0, 0), "1"), "unknown_sheet"},
  };
  for (const Case& c : cases) {
    const std::string before = snapshot(doc);
    std::vector<Write> writes;
    // Changes both the content and the style of A1, the cell that B1 reads, so the roll-back has
    // to restore both. The next write touches the other sheet, which must go back too.
    writes.push_back(input(at(0, 0, 0), "=B2", StyleId{0}));
    writes.push_back(input(at(1, 2, 2), "new", styled));
    writes.push_back(c.bad);
    writes.push_back(input(at(0, 7, 7), "after"));
    auto r = doc.write_cells(std::move(writes));
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().model()->code(), c.code) << c.what;
    EXPECT_EQ(snapshot(doc), before) << c.what;
    // With A1 set to =B2, an empty cell, B1 would show 0. Seeing 10 means the computed value was
    // restored along with the contents.
    EXPECT_EQ(doc.cell_view(at(0, 0, 1)).display, "10") << c.what;
    // A batch left open after the error would still be in force for the next case and for any
    // later edit.
    EXPECT_FALSE(doc.workbook.engine.in_batch()) << c.what;
  }
}

// Each cell is recorded once, with its state before the batch, in the order
// first written, whatever the order of the writes: those in row or column
// order (where no cell can come twice) and those with repeats.
TEST_F(WriteCells, EachCellRecordedOnceInAnyWriteOrder) {
  struct Case {
    const char* what;
    std::vector<CellCoord> cells;
  };
  // The first four lists have no repeats. The last three return to a cell: at once, after another
  // cell, or after a change of direction, where B1, B2, A2, B2 starts down a column, turns along a
  // row and meets B2 again.
  const Case cases[] = {
      {"row by row", {at(0, 0, 0), at(0, 0, 1), at(0, 0, 2), at(0, 1, 0)}},
      {"column by column", {at(0, 0, 0), at(0, 1, 0), at(0, 0, 1), at(0, 1, 1)}},
      {"row order across sheets", {at(0, 5, 0), at(1, 0, 0), at(1, 0, 3)}},
      {"column order across sheets", {at(0, 0, 1), at(1, 0, 0), at(1, 4, 0)}},
      {"one cell twice in a row", {at(0, 0, 0), at(0, 0, 0), at(0, 0, 1)}},
      {"back to an earlier cell", {at(0, 0, 0), at(0, 1, 0), at(0, 0, 0)}},
      {"columns, then rows", {at(0, 0, 1), at(0, 1, 1), at(0, 1, 0), at(0, 1, 1)}},
  };
  for (const Case& c : cases) {
    const std::string before = snapshot(doc);
    // Keyed by sheet id, so sheets come out lowest first, as in the compound; within a sheet,
    // entries are appended in the order first written.
    std::map<std::uint32_t, std::string> expected;
    std::set<CellCoord> seen;
    std::vector<Write> writes;
    for (std::size_t i = 0; i < c.cells.size(); ++i) {
      const CellCoord cell = c.cells[i];
      writes.push_back(input(cell, "v" + std::to_string(i)));
      // A repeated cell still adds a write but no second entry. The entry is read from the
      // document before the batch runs, so it holds the old content and style.
      if (!seen.insert(cell).second) continue;
      expected[cell.sheet.id] += "[" + std::to_string(cell.row) + "," + std::to_string(cell.col) + ",\"" +
                                 model_sheet::snapshot::content_to_input(doc.workbook.content(cell)) + "\"," +
                                 std::to_string(doc.workbook.cell_style_id(cell)) + "]";
    }
    auto applied = doc.write_cells(std::move(writes));
    ASSERT_TRUE(applied) << c.what;
    std::string want;
    for (const auto& [sheet, entries] : expected) want += "restoreCells(" + std::to_string(sheet) + ":" + entries + ")";
    // One sheet gives a bare command; two or more are wrapped in a compound, with a semicolon
    // after each member.
    if (expected.size() > 1) {
      std::string members;
      for (const auto& [sheet, entries] : expected) members += "restoreCells(" + std::to_string(sheet) + ":" + entries + ");";
      want = "compound[" + members + "]";
    }
    EXPECT_EQ(describe(*applied->inverse), want) << c.what;
    // Besides checking the undo, this returns the document to its start for the next case.
    ASSERT_TRUE(doc.apply(*applied->inverse, true)) << c.what;
    EXPECT_EQ(snapshot(doc), before) << c.what;
  }
}

TEST_F(WriteCells, ReportsACircularReference) {
  std::vector<Write> writes;
  // B1 already reads A1, so this closes a loop. The write succeeds all the same: the loop is
  // reported in the patch, by sheet name and cell, and remembered by the document.
  writes.push_back(input(at(0, 0, 0), "=B1"));
  auto r = doc.write_cells(std::move(writes));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->patch.cycle, std::optional<std::string>("Sheet1!A1"));
  EXPECT_TRUE(doc.last_cycle);
}

// ---- writes handed over a block at a time ---------------------------------------------

// The writes of `writes` to sheet 0 in blocks of `size`, with the
// before-states read as a caller would, just before each block.
NextWrites blocks_of(const CalcDocument& doc, const std::vector<Write>& writes, std::size_t size) {
  // The position is shared by pointer, so copies of the returned callable continue from the same
  // place. The document and the list are held by reference and must outlive the callable.
  auto at_write = std::make_shared<std::size_t>(0);
  return [&doc, &writes, size, at_write](WriteBlock out) {
    for (std::size_t n = 0; n < size && *at_write < writes.size(); ++n) {
      const Write& w = writes[(*at_write)++];
      out.writes.push_back(w);
      out.before.emplace_back(w.cell.row, w.cell.col,
                          model_sheet::snapshot::content_to_input(doc.workbook.content(w.cell)),
                          doc.workbook.cell_style_id(w.cell));
    }
    // True means another call is needed. The last block carries writes and returns false at once,
    // so no empty block follows: 12 writes in blocks of 3 take four calls.
    return *at_write < writes.size();
  };
}

// Writes across blocks: the formula reads a cell a later block writes, a
// cell is cleared, one restyled, constants replace constants.
std::vector<Write> spread_writes(StyleId styled) {
  std::vector<Write> writes;
  // Reads D9, which the loop below sets to 8, and A1, which holds 1, so C1 must end at 9. In
  // blocks of three the formula is in the first block and D9 in the fourth.
  writes.push_back(input(at(0, 0, 2), "=D9+A1"));
  writes.push_back(input(at(0, 0, 1), ""));
  for (std::uint32_t r = 1; r < 9; ++r) writes.push_back(constant(at(0, r, 3), Value::number(r)));
  writes.push_back(Write{at(0, 9, 0), std::nullopt, styled});
  writes.push_back(input(at(0, 10, 0), "tail"));
  return writes;
}

TEST_F(WriteCells, BlocksGiveWhatOneBatchGives) {
  // The same writes in one batch, on a document built the same way.
  CalcDocument whole;
  ASSERT_TRUE(whole.workbook.set_input(at(0, 0, 0), "1"));
  ASSERT_TRUE(whole.workbook.set_input(at(0, 0, 1), "=A1*10"));
  model_sheet::CellStyle bold;
  bold.font.bold = true;
  // Both documents must give bold the same id, or the snapshots and inverses could not be compared
  // as text.
  ASSERT_EQ(whole.workbook.intern_style(bold), styled);
  ASSERT_TRUE(whole.workbook.set_style(at(0, 0, 0), styled));
  ASSERT_TRUE(whole.workbook.add_sheet("Two"));
  const std::string start = snapshot(doc);
  ASSERT_EQ(snapshot(whole), start);
  const std::vector<Write> writes = spread_writes(styled);
  // Read before the batch runs, since afterwards the old contents are gone.
  std::vector<RestoredCell> before;
  for (const Write& w : writes)
    before.emplace_back(w.cell.row, w.cell.col, model_sheet::snapshot::content_to_input(whole.workbook.content(w.cell)),
                        whole.workbook.cell_style_id(w.cell));
  auto one = whole.write_cells(writes, SheetId{0}, before);
  ASSERT_TRUE(one) << one.error().to_string();

  // With 12 writes these sizes give one write per block, four even blocks, a last block of a
  // single write, one exact block, and one block larger than the list.
  for (const std::size_t size : {std::size_t{1}, std::size_t{3}, writes.size() - 1, writes.size(), std::size_t{100}}) {
    const std::string what = "blocks of " + std::to_string(size);
    auto applied = write_cells_by_blocks(doc, SheetId{0}, {}, blocks_of(doc, writes, size));
    ASSERT_TRUE(applied) << what << ": " << applied.error().to_string();
    EXPECT_EQ(cells_of(applied->patch), cells_of(one->patch)) << what;
    EXPECT_EQ(applied->patch.cycle, one->patch.cycle) << what;
    ASSERT_TRUE(applied->inverse);
    EXPECT_EQ(describe(*applied->inverse), describe(*one->inverse)) << what;
    EXPECT_EQ(snapshot(doc), snapshot(whole)) << what;
    EXPECT_EQ(doc.cell_view(at(0, 0, 2)).display, "9") << what;
    EXPECT_FALSE(doc.workbook.engine.in_batch()) << what;
    // Takes the block writes back, so each size starts from the same workbook while the twin keeps
    // its result.
    ASSERT_TRUE(doc.apply(*applied->inverse, true)) << what;
    EXPECT_EQ(snapshot(doc), start) << what;
  }
}

// A block that clears a rectangle whole gives what its clearing writes
// give: cells, recalculated readers, patch, inverse and undo. A rectangle
// the engine refuses (it holds a formula) is cleared write by write.
TEST_F(WriteCells, ARectangleClearedWholeGivesWhatItsClearingWritesGive) {
  struct Case {
    const char* what;
    engine_formula::CellRect rect;
  };
  // The corners are row, column, row, column: A3:B6, which holds only constants, and B1:B6, which
  // includes the formula in B1.
  const Case cases[] = {{"constants", {2, 0, 5, 1}}, {"a formula among them", {0, 1, 5, 1}}};
  for (const Case& c : cases) {
    const auto make = [](CalcDocument& d) {
      ASSERT_TRUE(d.workbook.set_input(at(0, 0, 1), "=A3*2"));
      for (std::uint32_t r = 2; r <= 5; ++r)
        for (std::uint32_t col = 0; col <= 1; ++col)
          ASSERT_TRUE(d.workbook.set_input(at(0, r, col), std::to_string(r * 10 + col)));
      ASSERT_TRUE(d.workbook.set_input(at(0, 0, 2), "=SUM(A1:B6)"));
    };
    CalcDocument blocks, whole;
    make(blocks);
    make(whole);
    const std::string start = snapshot(blocks);
    // A constant written first, then every stored cell of the rectangle.
    std::vector<Write> writes{constant(at(0, 0, 3), Value::number(7))};
    for (std::uint32_t r = c.rect.r0; r <= c.rect.r1; ++r)
      for (std::uint32_t col = c.rect.c0; col <= c.rect.c1; ++col)
        if (!whole.workbook.content(at(0, r, col)).is_empty()) writes.push_back(constant(at(0, r, col), Value()));
    // The styles are given as 0 because no cell in these documents has another.
    std::vector<RestoredCell> before;
    for (const Write& w : writes)
      before.emplace_back(w.cell.row, w.cell.col, model_sheet::snapshot::content_to_input(whole.workbook.content(w.cell)),
                          0);
    auto one = whole.write_cells(writes, SheetId{0}, before);
    ASSERT_TRUE(one) << c.what << ": " << one.error().to_string();

    // The only block holds the first write as such and names the rectangle for the rest, but gives
    // the earlier states of all cells, the written one first and then the rectangle row by row.
    // Without those states the inverse could not restore the cleared cells. Returning false ends
    // the writes.
    const NextWrites next = [&](WriteBlock out) {
      out.writes.push_back(writes.front());
      out.before = before;
      out.cleared = c.rect;
      return false;
    };
    auto applied = write_cells_by_blocks(blocks, SheetId{0}, {}, next);
    ASSERT_TRUE(applied) << c.what << ": " << applied.error().to_string();
    EXPECT_EQ(cells_of(applied->patch), cells_of(one->patch)) << c.what;
    ASSERT_TRUE(applied->inverse);
    EXPECT_EQ(describe(*applied->inverse), describe(*one->inverse)) << c.what;
    EXPECT_EQ(snapshot(blocks), snapshot(whole)) << c.what;
    // Clearing A3:B6 leaves B1 as 0*2, so the sum is 0. Clearing B1:B6 leaves A3 to A6, and
    // 20+30+40+50=140.
    EXPECT_EQ(blocks.cell_view(at(0, 0, 2)).display, c.rect.r0 == 0 ? "140" : "0") << c.what;
    ASSERT_TRUE(blocks.apply(*applied->inverse, true)) << c.what;
    EXPECT_EQ(snapshot(blocks), start) << c.what;
  }
}

// A block refused by its checks or failing in a write, first, in the middle
// or last: every cell written by the earlier blocks goes back, and the
// failing block's own earlier writes too.
TEST_F(WriteCells, FailingBlockRollsEveryBlockBack) {
  struct Case {
    const char* what;
    std::size_t at;  // where the bad write goes among the spread writes
    Write bad;
    std::string_view code;
  };
  // The bad write joins 12 others, giving 13 in blocks of three. Position 0 opens the first block,
  // 6 opens the third and 7 is in its middle, so that block has an earlier write to take back.
  // Position 12 is alone in the fifth block, after every other write.
  const Case cases[] = {
      {"a bad style in the first block", 0, input(at(0, 1, 1), "1", StyleId{9}), "unknown_style"},
      {"a bad style in a middle block", 6, input(at(0, 1, 1), "1", StyleId{9}), "unknown_style"},
      {"a cell past the grid in the last block", 12, input(at(0, 1048576, 0), "1"), "invalid_coord"},
      {"a formula that does not parse, mid-block", 7, input(at(0, 0, 5), "=1+"), "invalid_formula"},
      {"a formula that does not parse, last of all", 12, input(at(0, 0, 5), "=1+"), "invalid_formula"},
  };
  for (const Case& c : cases) {
    const std::string before = snapshot(doc);
    std::vector<Write> writes = spread_writes(styled);
    writes.insert(writes.begin() + static_cast<std::ptrdiff_t>(c.at), c.bad);
    auto r = write_cells_by_blocks(doc, SheetId{0}, {}, blocks_of(doc, writes, 3));
    ASSERT_FALSE(r) << c.what;
    ASSERT_TRUE(r.error().model()) << c.what;
    EXPECT_EQ(r.error().model()->code(), c.code) << c.what;
    EXPECT_EQ(snapshot(doc), before) << c.what;
    // The second of the spread writes clears B1, so seeing 10 again means that its formula and its
    // value both came back.
    EXPECT_EQ(doc.cell_view(at(0, 0, 1)).display, "10") << c.what;
    EXPECT_FALSE(doc.workbook.engine.in_batch()) << c.what;
  }
}

}  // namespace
}  // namespace calc_core
