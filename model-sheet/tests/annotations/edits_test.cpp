// Annotations under cell edits: paste of copied and cut cells, structural
// edits and row sorts on one fixture sheet, with the store's order checked
// after each; random edits against a literal reading of the row sort.
#include <random>

#include <gtest/gtest.h>

#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

using annotations::Hyperlink;
using annotations::Note;
using engine_formula::CellShift;
using engine_formula::StructuralOp;
using Kind = StructuralOp::Kind;
using Cells = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
using Rects = std::vector<std::array<std::uint32_t, 4>>;

// Only the position is set, so two notes built here are equal whenever their cells are equal.
Note note(std::uint32_t row, std::uint32_t col) {
  Note n;
  n.row = row;
  n.col = col;
  return n;
}
// The id tells threads apart once they have moved, which a position alone cannot do.
Thread thread(std::uint32_t row, std::uint32_t col, std::string id) {
  Thread t;
  t.row = row;
  t.col = col;
  t.id = std::move(id);
  return t;
}
// Both corners are inclusive, so a link on one cell repeats its row and column. The target is the
// same for all links, because these tests compare rectangles only.
Hyperlink link(std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1) {
  Hyperlink h;
  h.r0 = r0, h.c0 = c0, h.r1 = r1, h.c1 = c1;
  h.target = annotations::LinkTarget::Url{"u"};
  return h;
}
// Reduces notes or threads to their positions, in stored order, so a comparison with a literal
// list checks the order too.
template <class T>
Cells cells(std::span<const T> list) {
  Cells out;
  for (const T& n : list) out.emplace_back(n.row, n.col);
  return out;
}
Rects rects(std::span<const Hyperlink> list) {
  Rects out;
  for (const Hyperlink& h : list) out.push_back({h.r0, h.c0, h.r1, h.c1});
  return out;
}

// Ordered by (row, column), one per cell.
template <class T>
bool ordered(std::span<const T> list) {
  // Starting at 1 lets empty and one-element lists pass.
  for (std::size_t i = 1; i < list.size(); ++i) {
    const auto a = std::pair(list[i - 1].row, list[i - 1].col), b = std::pair(list[i].row, list[i].col);
    // The comparison is strict, so two entries on the same cell fail just as a wrong order does.
    if (!(a < b)) return false;
  }
  return true;
}
// Hyperlinks are left out: they are ranges that may overlap, not entries with one cell each.
void expect_invariant(const Workbook& wb, SheetId s, const char* what) {
  EXPECT_TRUE(ordered(wb.notes(s))) << what;
  EXPECT_TRUE(ordered(wb.threads(s))) << what;
}

TEST(AnnotationEdits, Copy) {
  Workbook wb;
  const SheetId s{0};
  ASSERT_TRUE(wb.set_notes(s, {note(0, 1), note(5, 2), note(9, 9)}));  // B1; C6 and J10 in or out of C5:D8
  ASSERT_TRUE(wb.set_threads(s, {thread(5, 2, "t")}));
  // A1:B2 laid down twice, one above the other, from C5 fills rows 4 to 7 and columns 2 to 3. The
  // note at (0, 1) lands at (4, 3) and (6, 3). The note at (5, 2) goes although no copy lands on
  // it, because the whole area is cleared; (9, 9) is outside and stays.
  ASSERT_TRUE(wb.copy_annotations(RangeRef(s, 0, 0, 1, 1), s, 4, 2, 2, 1));
  EXPECT_EQ(cells(wb.notes(s)), (Cells{{0, 1}, {4, 3}, {6, 3}, {9, 9}}));
  EXPECT_EQ(wb.threads(s).size(), 1u);  // threads are neither copied nor cleared
  expect_invariant(wb, s, "copy");

  // A link reaching across the source gives each tile the part inside it;
  // a destination link reaching outside the area goes whole.
  ASSERT_TRUE(wb.set_hyperlinks(s, {link(1, 1, 8, 4), link(20, 0, 30, 10)}));
  // Two tiles side by side cover rows 20 to 21 and columns 0 to 3. The first link meets the source
  // only at (1, 1), which becomes (21, 1) in the first tile and (21, 3) in the second.
  ASSERT_TRUE(wb.copy_annotations(RangeRef(s, 0, 0, 1, 1), s, 20, 0, 1, 2));
  EXPECT_EQ(rects(wb.hyperlinks(s)), (Rects{{1, 1, 8, 4}, {21, 1, 21, 1}, {21, 3, 21, 3}}));

  // The source is two rows by two columns, so starting on the last row or column already runs off
  // the grid, and 600000 repetitions would need 1200000 rows.
  struct Case {
    const char* desc;
    std::uint32_t row, col, row_reps, col_reps;
  } refused[] = {
      {"no row repetitions", 0, 0, 0, 1},
      {"no column repetitions", 0, 0, 1, 0},
      {"past the last row", 1048575, 0, 1, 1},
      {"past the last column", 0, 16383, 1, 1},
      {"repetitions past the grid", 0, 0, 600000, 1},
  };
  // Taken once before the loop: a refused copy must leave the notes as they were, so the same list
  // holds for each case.
  const auto notes_before = cells(wb.notes(s));
  for (const Case& c : refused) {
    auto r = wb.copy_annotations(RangeRef(s, 0, 0, 1, 1), s, c.row, c.col, c.row_reps, c.col_reps);
    ASSERT_FALSE(r) << c.desc;
    EXPECT_EQ(r.error().to_string(), "invalid range") << c.desc;
    EXPECT_EQ(cells(wb.notes(s)), notes_before) << c.desc;
  }
  EXPECT_EQ(wb.copy_annotations(RangeRef(s, 0, 0, 1, 1), SheetId{7}, 0, 0, 1, 1).error().to_string(),
            "unknown sheet SheetId(7)");

  // One annotated cell over the whole grid: too many copies, refused first.
  Workbook big;
  ASSERT_TRUE(big.set_notes(s, {note(0, 0)}));
  // The destination fits the grid exactly, so its bounds are not the reason for the refusal. One
  // note would become 1048576 * 16384 = 17179869184 copies.
  auto r = big.copy_annotations(RangeRef(s, 0, 0, 0, 0), s, 0, 0, 1048576, 16384);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "invalid range");
  EXPECT_EQ(big.notes(s).size(), 1u);
  // Nothing collected: the whole grid as destination is cleared at once.
  auto other = big.add_sheet("Empty");
  ASSERT_TRUE(other);
  // The same destination is accepted here, so the limit depends on the annotations to be copied
  // and not on the size of the area.
  ASSERT_TRUE(big.copy_annotations(RangeRef(other->sheet, 0, 0, 0, 0), s, 0, 0, 1048576, 16384));
  EXPECT_TRUE(big.notes(s).empty());
  // From a sheet id without data: reads as empty.
  ASSERT_TRUE(big.set_notes(s, {note(3, 3)}));
  // An unknown source sheet is no error, unlike an unknown destination. The area A1:F6 is still
  // cleared, which removes the note at (3, 3).
  ASSERT_TRUE(big.copy_annotations(RangeRef(SheetId{30}, 0, 0, 5, 5), s, 0, 0, 1, 1));
  EXPECT_TRUE(big.notes(s).empty());
}

TEST(AnnotationEdits, Move) {
  Workbook wb;
  const SheetId s{0};
  ASSERT_TRUE(wb.set_notes(s, {note(0, 0), note(1, 0)}));
  // Source and destination overlap at row 1. Both notes have to be picked up before anything is
  // cleared or written, or the note moved from row 0 would replace the one still waiting at row 1.
  ASSERT_TRUE(wb.move_annotations(RangeRef(s, 0, 0, 1, 0), s, 1, 0));
  EXPECT_EQ(cells(wb.notes(s)), (Cells{{1, 0}, {2, 0}}));

  auto other = wb.add_sheet("Other");
  ASSERT_TRUE(other);
  ASSERT_TRUE(wb.set_threads(s, {thread(1, 0, "moved")}));
  ASSERT_TRUE(wb.set_threads(other->sheet, {thread(5, 5, "gone"), thread(9, 9, "stays")}));
  ASSERT_TRUE(wb.set_hyperlinks(s, {link(0, 0, 3, 0)}));
  // The offset is four rows down and five columns right. The thread "moved" lands on (5, 5) and
  // replaces "gone", while (9, 9) lies outside the two destination rows. The link over rows 0 to 3
  // arrives cut to the moved rows, and nothing of it remains on the source sheet.
  ASSERT_TRUE(wb.move_annotations(RangeRef(s, 1, 0, 2, 0), other->sheet, 5, 5));
  EXPECT_TRUE(wb.notes(s).empty());
  EXPECT_TRUE(wb.threads(s).empty());
  EXPECT_TRUE(wb.hyperlinks(s).empty());
  EXPECT_EQ(cells(wb.notes(other->sheet)), (Cells{{5, 5}, {6, 5}}));
  ASSERT_EQ(wb.threads(other->sheet).size(), 2u);
  EXPECT_EQ(wb.threads(other->sheet)[0].id, "moved");
  EXPECT_EQ(wb.threads(other->sheet)[1].id, "stays");
  EXPECT_EQ(rects(wb.hyperlinks(other->sheet)), (Rects{{5, 5, 6, 5}}));
  expect_invariant(wb, other->sheet, "move");

  // Two rows starting on the last one do not fit. Unlike a copy, a move also refuses an unknown
  // source sheet.
  EXPECT_EQ(wb.move_annotations(RangeRef(s, 0, 0, 1, 0), s, 1048575, 0).error().to_string(), "invalid range");
  EXPECT_EQ(wb.move_annotations(RangeRef(s, 0, 0, 0, 0), SheetId{8}, 0, 0).error().to_string(), "unknown sheet SheetId(8)");
  EXPECT_EQ(wb.move_annotations(RangeRef(SheetId{8}, 0, 0, 0, 0), s, 0, 0).error().to_string(), "unknown sheet SheetId(8)");
}

TEST(AnnotationEdits, ShiftAndPermute) {
  Workbook wb;
  const SheetId s{0};
  // Deleting rows 3 to 5 (1-based).
  ASSERT_TRUE(wb.set_notes(s, {note(3, 0), note(6, 0)}));
  ASSERT_TRUE(wb.set_hyperlinks(s, {link(1, 0, 5, 0), link(2, 1, 4, 1)}));
  // The deleted rows are 2, 3 and 4 counted from zero. The note at row 3 goes with them and the
  // one at row 6 moves up to 3. The link over rows 1 to 5 shrinks to 1 to 2; the link over rows 2
  // to 4 has no row left and is dropped.
  wb.shift_annotations(s, CellShift(StructuralOp{Kind::DeleteRows, 2, 3}));
  EXPECT_EQ(cells(wb.notes(s)), (Cells{{3, 0}}));
  EXPECT_EQ(rects(wb.hyperlinks(s)), (Rects{{1, 0, 2, 0}}));

  // Inserting 2 rows above row 10 (1-based).
  ASSERT_TRUE(wb.set_notes(s, {note(1048573, 0), note(1048574, 0)}));
  ASSERT_TRUE(wb.set_hyperlinks(s, {link(4, 0, 11, 0), link(8, 1, 1048575, 1), link(1048574, 2, 1048575, 2)}));
  // Row 1048573 moves to 1048575, the last row, and 1048574 would leave the grid, so that note is
  // dropped. A link is cut at the last row when only its end is pushed out, and dropped when its
  // start is.
  wb.shift_annotations(s, CellShift(StructuralOp{Kind::InsertRows, 9, 2}));
  EXPECT_EQ(cells(wb.notes(s)), (Cells{{1048575, 0}}));
  EXPECT_EQ(rects(wb.hyperlinks(s)), (Rects{{4, 0, 13, 0}, {8, 1, 1048575, 1}}));

  // Inserting A3:C3 with a shift down.
  ASSERT_TRUE(wb.set_notes(s, {note(8, 1), note(8, 3)}));
  ASSERT_TRUE(wb.set_threads(s, {thread(8, 2, "t")}));
  ASSERT_TRUE(wb.set_hyperlinks(s, {link(4, 0, 4, 3)}));
  // Only columns 0 to 2 shift. The note in column 1 moves to row 9 and now sorts behind the one in
  // column 3, which stayed. The link over columns 0 to 3 sticks out of the shifted band and does
  // not move.
  wb.shift_annotations(s, CellShift(StructuralOp{Kind::InsertRows, 2, 1}, 0, 2));
  EXPECT_EQ(cells(wb.notes(s)), (Cells{{8, 3}, {9, 1}}));
  EXPECT_EQ(cells(wb.threads(s)), (Cells{{9, 2}}));
  EXPECT_EQ(rects(wb.hyperlinks(s)), (Rects{{4, 0, 4, 3}}));
  expect_invariant(wb, s, "shift");

  // Rows 3 and 6 (1-based) swapped over columns A to D.
  ASSERT_TRUE(wb.set_notes(s, {note(2, 1), note(2, 7)}));
  ASSERT_TRUE(wb.set_hyperlinks(s, {link(5, 0, 5, 0), link(5, 0, 5, 1)}));
  // Each pair is (from, to), so a swap needs both directions.
  const std::pair<std::uint32_t, std::uint32_t> pairs[] = {{2, 5}, {5, 2}};
  // The note in column 7 is outside the sorted columns and stays. The one-cell link follows its
  // row from 5 to 2, while the link over two cells keeps its place.
  wb.permute_annotation_rows(s, 0, 3, pairs);
  EXPECT_EQ(cells(wb.notes(s)), (Cells{{2, 7}, {5, 1}}));
  EXPECT_EQ(rects(wb.hyperlinks(s)), (Rects{{2, 0, 2, 0}, {5, 0, 5, 1}}));
  expect_invariant(wb, s, "permute");

  // A sheet that does not exist: nothing happens.
  wb.shift_annotations(SheetId{9}, CellShift(StructuralOp{Kind::DeleteRows, 0, 1}));
  wb.permute_annotation_rows(SheetId{9}, 0, 3, pairs);
}

// The row sort read literally: each note searches the pairs in order.
template <class T>
void literal_permute(std::vector<T>& list, std::uint32_t lo, std::uint32_t hi,
                     std::span<const std::pair<std::uint32_t, std::uint32_t>> pairs) {
  for (T& item : list) {
    if (item.col < lo || item.col > hi) continue;
    // The break matters beyond speed: with the pairs (2, 5) and (5, 2), an item moved from 2 to 5
    // would match the second pair and go back to 2.
    for (const auto& [from, to] : pairs)
      if (from == item.row) {
        item.row = to;
        break;
      }
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const T& a, const T& b) { return std::pair(a.row, a.col) < std::pair(b.row, b.col); });
}

// Far-apart rows (no dense table) and a row given twice: the first pair wins.
TEST(AnnotationEdits, PermuteSparseRowsFirstPairWins) {
  for (const bool dense : {false, true}) {
    Workbook wb;
    const SheetId s{0};
    ASSERT_TRUE(wb.set_notes(s, {note(5, 0), note(900000, 0), note(7, 0)}));
    // Row 5 goes to 1000000 and not to 8, 900000 goes to 6, and 7 has no pair and stays.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs{{5, 1000000}, {900000, 6}, {5, 8}};
    // Close rows: 5 goes to 10 and not to 9, 7 goes to 5, and 900000 stays.
    if (dense) pairs = {{5, 10}, {6, 6}, {7, 5}, {5, 9}};
    std::vector<Note> expect(wb.notes(s).begin(), wb.notes(s).end());
    literal_permute(expect, 0, 0, pairs);
    wb.permute_annotation_rows(s, 0, 0, pairs);
    EXPECT_EQ(std::vector<Note>(wb.notes(s).begin(), wb.notes(s).end()), expect) << dense;
  }
}

TEST(AnnotationEdits, RandomEditsKeepOrderAndMatchLiteralSort) {
  // The fixed seed makes a failing round repeatable with the same standard library; std::shuffle
  // may use the generator differently in another.
  std::mt19937 rng(1077);
  for (int round = 0; round < 300; ++round) {
    Workbook wb;
    const SheetId s{0};
    std::vector<Note> notes;
    std::vector<Thread> threads;
    std::vector<Hyperlink> links;
    for (int i = 0; i < 20; ++i) {
      notes.push_back(note(rng() % 12, rng() % 6));
      threads.push_back(thread(rng() % 12, rng() % 6, "t" + std::to_string(i)));
      const std::uint32_t r = rng() % 12, c = rng() % 6;
      links.push_back(link(r, c, r + rng() % 2, c + rng() % 2));
    }
    // std::unique drops only neighbours, so the sort has to come first. Being stable, it keeps the
    // entry generated first for each cell.
    auto dedupe = [](auto& list) {
      std::stable_sort(list.begin(), list.end(), [](auto& a, auto& b) { return std::pair(a.row, a.col) < std::pair(b.row, b.col); });
      list.erase(std::unique(list.begin(), list.end(), [](auto& a, auto& b) { return a.row == b.row && a.col == b.col; }),
                 list.end());
    };
    dedupe(notes);
    dedupe(threads);
    ASSERT_TRUE(wb.set_notes(s, notes));
    ASSERT_TRUE(wb.set_threads(s, threads));
    ASSERT_TRUE(wb.set_hyperlinks(s, links));
    for (int step = 0; step < 6; ++step) {
      if (rng() % 2) {
        const auto kind = static_cast<Kind>(rng() % 4);
        // Shifts have no literal counterpart here; after them only the order is checked.
        StructuralOp op{kind, static_cast<std::uint32_t>(rng() % 10), static_cast<std::uint32_t>(1 + rng() % 3)};
        if (rng() % 2)
          wb.shift_annotations(s, CellShift(op, rng() % 8, rng() % 8));
        else
          wb.shift_annotations(s, CellShift(op));
      } else {
        std::vector<std::uint32_t> rows(12);
        for (std::uint32_t i = 0; i < 12; ++i) rows[i] = i;
        std::vector<std::uint32_t> after = rows;
        std::shuffle(after.begin(), after.end(), rng);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
        // The pairs permute rows 0 to 11 completely, so two items cannot meet on one cell. Items
        // that insertions pushed to row 12 or below have no pair and stay.
        for (std::uint32_t i = 0; i < 12; ++i) pairs.emplace_back(rows[i], after[i]);
        const std::uint32_t lo = rng() % 4, hi = lo + rng() % 4;
        std::vector<Note> expect_notes(wb.notes(s).begin(), wb.notes(s).end());
        std::vector<Thread> expect_threads(wb.threads(s).begin(), wb.threads(s).end());
        literal_permute(expect_notes, lo, hi, pairs);
        literal_permute(expect_threads, lo, hi, pairs);
        wb.permute_annotation_rows(s, lo, hi, pairs);
        ASSERT_EQ(std::vector<Note>(wb.notes(s).begin(), wb.notes(s).end()), expect_notes);
        ASSERT_EQ(std::vector<Thread>(wb.threads(s).begin(), wb.threads(s).end()), expect_threads);
      }
      // An assertion that ends the test, because later steps would build on the broken state.
      ASSERT_TRUE(ordered(wb.notes(s))) << round << ":" << step;
      ASSERT_TRUE(ordered(wb.threads(s))) << round << ":" << step;
    }
  }
}

}  // namespace
}  // namespace model_sheet
