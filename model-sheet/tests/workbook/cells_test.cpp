// Cells on the workbook: contents forwarded to the engine, own and effective
// styles, the used range, the sparse walk over a range, the style patch, and
// the spill guard.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
using engine_formula::Value;

constexpr SheetId S0{0};
CellCoord at(std::uint32_t r, std::uint32_t c) { return CellCoord{S0, r, c}; }

CellStyle bold() {
  CellStyle s;
  s.font.bold = true;
  return s;
}
CellStyle solid_fill() {
  CellStyle s;
  s.fill = Fill::solid(core_model::Color::rgb(core_model::Rgb{1, 2, 3}));
  return s;
}

struct Walked {
  CellCoord coord;
  bool has_content;
  StyleId style;
  friend bool operator==(const Walked&, const Walked&) = default;
};
std::vector<Walked> walk(const Workbook& wb, const RangeRef& range) {
  std::vector<Walked> out;
  CellWalk w = wb.cells_in(range);
  while (auto item = w.next()) out.push_back({item->coord, !item->content->is_empty(), item->style});
  return out;
}
const RangeRef kAll(S0, 0, 0, LAST_ROW, LAST_COL);

TEST(Cells, ContentsGoToTheEngine) {
  Workbook wb;
  ASSERT_TRUE(wb.set_input(at(0, 0), "2"));
  ASSERT_TRUE(wb.set_input(at(0, 1), "=A1+1"));
  EXPECT_EQ(wb.value(at(0, 1)), Value::number(3));
  EXPECT_EQ(wb.formula_text(at(0, 1)), "=A1+1");
  EXPECT_FALSE(wb.formula_text(at(0, 0)));
  EXPECT_TRUE(wb.content(at(9, 9)).is_empty());
  struct Bad {
    CellCoord cell;
    const char* input;
    const char* code;
  } bad[] = {{CellCoord{SheetId{3}, 0, 0}, "1", "unknown_sheet"},
             {at(LAST_ROW + 1, 0), "1", "invalid_coord"},
             {at(0, LAST_COL + 1), "1", "invalid_coord"},
             {at(0, 0), "=1+", "invalid_formula"}};
  for (const Bad& b : bad) {
    auto r = wb.set_input(b.cell, b.input);
    ASSERT_FALSE(r) << b.input;
    EXPECT_EQ(r.error().code(), b.code);
    EXPECT_EQ(r.error().kind(), Error::Kind::FromEngine);
  }
  EXPECT_EQ(wb.value(at(0, 0)), Value::number(2));
}

TEST(Cells, OwnAndEffectiveStyles) {
  Workbook wb;
  const StyleId b = wb.intern_style(bold()), f = wb.intern_style(solid_fill());
  RowInfo row;
  row.style = b;
  ASSERT_TRUE(wb.set_row_info(S0, 4, row));
  ColInfo col;
  col.style = f;
  ASSERT_TRUE(wb.set_col_info(S0, 2, col));
  RowInfo plain_row;
  plain_row.hidden = true;  // a row entry without a style
  ASSERT_TRUE(wb.set_row_info(S0, 6, plain_row));

  EXPECT_EQ(wb.style_id(at(4, 2)), b);  // row before column
  EXPECT_EQ(wb.cell_style_id(at(4, 2)), 0u);
  EXPECT_EQ(wb.style_id(at(6, 2)), f);  // falls through to the column
  EXPECT_EQ(wb.style_id(at(7, 3)), 0u);
  ASSERT_TRUE(wb.set_style(at(4, 2), f));
  EXPECT_EQ(wb.style_id(at(4, 2)), f);
  EXPECT_EQ(wb.style(at(6, 2)), solid_fill());

  // A stored id past the table's end reads the default style.
  wb.sheets_[0].set_cell_style(8, 8, 999);
  EXPECT_EQ(wb.style(at(8, 8)), CellStyle{});

  struct Bad {
    CellCoord cell;
    StyleId id;
    const char* text;
  } bad[] = {{at(LAST_ROW + 1, 0), 999, "cell coordinate out of range"},
             {at(0, 0), static_cast<StyleId>(wb.styles.len()), "unknown style StyleId(3)"},
             {CellCoord{SheetId{2}, 0, 0}, 1, "unknown sheet SheetId(2)"}};
  for (const Bad& x : bad) {
    auto r = wb.set_style(x.cell, x.id);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), x.text);
  }
  EXPECT_EQ(wb.sheets_.size(), 1u);
  EXPECT_TRUE(wb.set_style(at(1, 1), 0));  // nothing to remove
  EXPECT_EQ(wb.sheets_[0].cell_styles.size(), 2u);
}

TEST(Cells, UsedRangeAndSparseWalk) {
  Workbook wb;
  EXPECT_FALSE(wb.used_range(S0));
  EXPECT_TRUE(walk(wb, kAll).empty());
  EXPECT_FALSE(wb.used_range(SheetId{7}));

  const StyleId b = wb.intern_style(bold());
  ASSERT_TRUE(wb.set_input(at(10, 2), "x"));
  ASSERT_TRUE(wb.set_style(at(3, 7), b));
  EXPECT_EQ(wb.used_range(S0), (UsedRange{10, 7}));

  // The corners of the sheet: the walk finds both without visiting the grid.
  ASSERT_TRUE(wb.set_input(at(0, 0), "1"));
  ASSERT_TRUE(wb.set_style(at(LAST_ROW, LAST_COL), b));
  ASSERT_TRUE(wb.set_input(at(LAST_ROW, LAST_COL), "2"));
  ASSERT_TRUE(wb.clear(at(10, 2)));
  EXPECT_EQ(wb.used_range(S0), (UsedRange{LAST_ROW, LAST_COL}));
  const std::vector<Walked> want = {{at(0, 0), true, 0},
                                    {at(3, 7), false, b},
                                    {at(LAST_ROW, LAST_COL), true, b}};
  EXPECT_EQ(walk(wb, kAll), want);
  // A narrow range goes the other way through the engine's rows.
  EXPECT_EQ(walk(wb, RangeRef(S0, 0, 0, 3, 7)), (std::vector<Walked>{want[0], want[1]}));
  // Starting below the used range, and ranges that miss every cell.
  EXPECT_TRUE(walk(wb, RangeRef(S0, 4, 8, 100, 100)).empty());
  Workbook small;
  ASSERT_TRUE(small.set_input(at(2, 2), "1"));
  EXPECT_TRUE(walk(small, RangeRef(S0, 3, 0, LAST_ROW, LAST_COL)).empty());

  // Line styles are not yielded: a cell under a row style counts only with
  // content, and then with style 0.
  RowInfo row;
  row.style = b;
  ASSERT_TRUE(wb.set_row_info(S0, 3, row));
  ASSERT_TRUE(wb.set_input(at(3, 1), "y"));
  EXPECT_EQ(walk(wb, RangeRef(S0, 3, 0, 3, 10)),
            (std::vector<Walked>{{at(3, 1), true, 0}, {at(3, 7), false, b}}));

  // The walk stops early without visiting the rest.
  CellWalk w = wb.cells_in(kAll);
  ASSERT_TRUE(w.next());
  EXPECT_EQ(w.next()->coord, at(3, 1));
}

TEST(Cells, WalkMatchesACellByCellScan) {
  // Random contents and styles in a small block; both strategies of the walk
  // (listing the stored cells, stepping the engine's rows) against a scan.
  Workbook wb;
  const StyleId b = wb.intern_style(bold());
  std::uint32_t seed = 5;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) % 40; };
  for (int i = 0; i < 120; ++i) ASSERT_TRUE(wb.set_input(at(next(), next()), "1"));
  for (int i = 0; i < 120; ++i) ASSERT_TRUE(wb.set_style(at(next(), next()), b));
  // Runs of equal cells across a tile edge, with contents inside them.
  for (std::uint32_t row = 3; row < 6; ++row)
    for (std::uint32_t col = 250; col < 262; ++col) ASSERT_TRUE(wb.set_style(at(row, col), b));
  ASSERT_TRUE(wb.set_input(at(4, 256), "2"));
  ASSERT_TRUE(wb.set_input(at(4, 270), "3"));
  for (const RangeRef& r : {RangeRef(S0, 0, 0, 39, 299), RangeRef(S0, 4, 3, 30, 257),
                            RangeRef(S0, 5, 3, 30, 17), kAll}) {
    std::vector<Walked> scan;
    for (std::uint32_t row = r.r0; row <= std::min(r.r1, 39u); ++row)
      for (std::uint32_t col = r.c0; col <= std::min(r.c1, 299u); ++col) {
        const bool content = !wb.content(at(row, col)).is_empty();
        const StyleId s = wb.cell_style_id(at(row, col));
        if (content || s != 0) scan.push_back({at(row, col), content, s});
      }
    EXPECT_EQ(walk(wb, r), scan);
  }
}

TEST(Cells, WalkOverSpillsMatchesACellByCellScan) {
  // Random sheets with contents, spills (laid, blocked, written over) and
  // styles, some of them on spilled cells: every range, whichever way the
  // walk goes, gives what a scan of each position gives.
  constexpr std::uint32_t kRows = 48, kCols = 280;
  const std::vector<RangeRef> ranges = {kAll,
                                        RangeRef(S0, 0, 0, kRows - 1, kCols - 1),
                                        RangeRef(S0, 2, 3, 20, 12),
                                        RangeRef(S0, 5, 250, 9, 262),
                                        RangeRef(S0, 10, 0, 10, LAST_COL),
                                        RangeRef(S0, 0, 7, LAST_ROW, 7)};
  for (std::uint32_t seed = 1; seed <= 16; ++seed) {
    Workbook wb;
    const StyleId b = wb.intern_style(bold()), f = wb.intern_style(solid_fill());
    std::uint32_t state = seed;
    auto next = [&](std::uint32_t n) {
      state = state * 1103515245u + 12345u;
      return (state >> 16) % n;
    };
    // Dense in the corner, so that narrow ranges step through the engine's
    // rows and wide ones list the stored cells.
    const std::uint32_t spread = seed % 2 ? 16 : kCols;
    for (int i = 0; i < 90; ++i) {
      const CellCoord cell = at(next(kRows), next(spread));
      if (next(3) == 0) {
        (void)wb.set_input(cell, "=SEQUENCE(" + std::to_string(1 + next(8)) + "," +
                                     std::to_string(1 + next(5)) + ")");
      } else {
        ASSERT_TRUE(wb.set_input(cell, "1"));
      }
    }
    for (int i = 0; i < 120; ++i)
      ASSERT_TRUE(wb.set_style(at(next(kRows), next(spread)), next(2) ? b : f));
    for (std::uint32_t col = 250; col < 262; ++col) ASSERT_TRUE(wb.set_style(at(6, col), b));
    for (const RangeRef& r : ranges) {
      std::vector<Walked> scan;
      for (std::uint32_t row = r.r0; row <= std::min(r.r1, kRows + 8); ++row)
        for (std::uint32_t col = r.c0; col <= std::min(r.c1, kCols + 8); ++col) {
          const bool content = !wb.content(at(row, col)).is_empty();
          const StyleId s = wb.cell_style_id(at(row, col));
          if (content || s != 0) scan.push_back({at(row, col), content, s});
        }
      EXPECT_EQ(walk(wb, r), scan) << "seed " << seed << " range " << r.r0 << "," << r.c0;
    }
    // Each item's content is the cell's own.
    CellWalk w = wb.cells_in(kAll);
    while (auto item = w.next())
      if (!item->content->is_empty()) {
        EXPECT_EQ(item->content, &wb.content(item->coord));
      }
  }
}

TEST(Cells, BlockReadsOfADenseSheetMatchAScan) {
  // A dense sheet with holes, a band of empty rows, rows with styles only and
  // a spill; random blocks (read row by row) and the whole sheet (listed,
  // the cells stored in row order or not) give what a scan gives.
  constexpr std::uint32_t kRows = 120, kCols = 60;
  for (const bool row_order : {true, false}) {
    Workbook wb;
    const StyleId b = wb.intern_style(bold());
    std::mt19937 rng(row_order ? 11 : 12);
    auto cells = std::vector<CellCoord>{};
    for (std::uint32_t r = 0; r < kRows; ++r) {
      if (r >= 40 && r < 52) continue;  // empty band
      for (std::uint32_t c = 0; c < kCols; ++c)
        if (rng() % 5 != 0) cells.push_back(at(r, c));
    }
    if (!row_order) std::shuffle(cells.begin(), cells.end(), rng);
    wb.begin_batch();
    for (const CellCoord& cell : cells) ASSERT_TRUE(wb.set_input(cell, std::to_string(cell.col)));
    (void)wb.end_batch();
    for (std::uint32_t c = 5; c < 30; ++c) ASSERT_TRUE(wb.set_style(at(45, c), b));
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(wb.set_style(at(rng() % kRows, rng() % kCols), b));
    ASSERT_TRUE(wb.set_input(at(100, 70), "=SEQUENCE(4,3)"));
    std::vector<RangeRef> blocks = {kAll, RangeRef(S0, 0, 0, kRows - 1, kCols - 1),
                                    RangeRef(S0, 38, 0, 54, 63), RangeRef(S0, 101, 69, 104, 80)};
    for (int i = 0; i < 200; ++i) {
      const std::uint32_t r0 = rng() % (kRows + 4), c0 = rng() % (kCols + 14);
      blocks.emplace_back(S0, r0, c0, r0 + rng() % 64, c0 + rng() % 32);
    }
    for (const RangeRef& r : blocks) {
      std::vector<Walked> scan;
      for (std::uint32_t row = r.r0; row <= std::min(r.r1, kRows + 4); ++row)
        for (std::uint32_t col = r.c0; col <= std::min(r.c1, kCols + 20); ++col) {
          const bool content = !wb.content(at(row, col)).is_empty();
          const StyleId s = wb.cell_style_id(at(row, col));
          if (content || s != 0) scan.push_back({at(row, col), content, s});
        }
      ASSERT_EQ(walk(wb, r), scan) << r.r0 << "," << r.c0 << ":" << r.r1 << "," << r.c1;
    }
  }
}

TEST(Cells, StylePatch) {
  Workbook wb;
  auto one = wb.apply_style_patch(RangeRef(S0, 0, 0, 0, 0), bold());
  ASSERT_TRUE(one);
  EXPECT_EQ(*one, std::vector<CellCoord>{at(0, 0)});
  EXPECT_EQ(wb.cell_style_id(at(0, 0)), 1u);
  EXPECT_EQ(wb.sheets_[0].cell_styles.row_count(0), 1u);
  auto again = wb.apply_style_patch(RangeRef(S0, 0, 0, 0, 0), bold());
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->empty());
  auto empty_patch = wb.apply_style_patch(RangeRef(S0, 0, 0, 99, 99), CellStyle{});
  ASSERT_TRUE(empty_patch);
  EXPECT_TRUE(empty_patch->empty());

  // Under a row style: a patch adding nothing new leaves the cell alone; one
  // adding a fill gives it the row's style plus the fill.
  RowInfo row;
  row.style = 1;
  ASSERT_TRUE(wb.set_row_info(S0, 5, row));
  auto same = wb.apply_style_patch(RangeRef(S0, 5, 0, 5, 3), bold());
  ASSERT_TRUE(same);
  EXPECT_TRUE(same->empty());
  auto filled = wb.apply_style_patch(RangeRef(S0, 5, 1, 5, 2), solid_fill());
  ASSERT_TRUE(filled);
  EXPECT_EQ(*filled, (std::vector<CellCoord>{at(5, 1), at(5, 2)}));
  CellStyle both = bold();
  both.fill = solid_fill().fill;
  EXPECT_EQ(wb.style(at(5, 1)), both);

  struct Bad {
    RangeRef range;
    SheetId sheet;
    const char* text;
  } bad[] = {
      {RangeRef(S0, 0, 0, 0, LAST_COL + 1), S0, "invalid range"},
      {RangeRef(S0, 0, 0, LAST_ROW + 1, 0), S0, "invalid range"},
      {RangeRef(S0, 0, 0, LAST_ROW, 4), S0, "range has more than 4194304 cells"},
      {RangeRef(S0, 0, 0, 0, 0), SheetId{9}, "unknown sheet SheetId(9)"},
  };
  for (Bad& b : bad) {
    b.range.sheet = b.sheet;
    auto r = wb.apply_style_patch(b.range, bold());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), b.text);
  }
  // Last row before first row is refused even on an unknown sheet (the
  // fields are set by hand: the constructor orders corners).
  RangeRef reversed(SheetId{9}, 0, 0, 0, 0);
  reversed.r0 = 5;
  auto r = wb.apply_style_patch(reversed, bold());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "invalid range");
  EXPECT_EQ(wb.styles.len(), 3u);
}

// The patch overlays each distinct style once; laying it over every cell on
// its own must give the same ids, table and changed cells.
TEST(Cells, StylePatchMatchesCellByCell) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    Workbook fast, slow;
    for (Workbook* wb : {&fast, &slow}) {
      std::uint32_t x = seed;
      auto next = [&](std::uint32_t n) { return x = x * 1103515245u + 12345u, (x >> 16) % n; };
      for (int i = 0; i < 4; ++i) {
        CellStyle s;
        s.font.size = core_model::FontSize{900 + 100 * static_cast<std::uint32_t>(i)};
        if (i % 2) s.font.bold = true;
        wb->intern_style(s);
      }
      for (int i = 0; i < 30; ++i) ASSERT_TRUE(wb->set_style(at(next(12), next(12)), next(5)));
      RowInfo row;
      row.style = next(5);
      ASSERT_TRUE(wb->set_row_info(S0, next(12), row));
      ColInfo col;
      col.style = next(5);
      ASSERT_TRUE(wb->set_col_info(S0, next(12), col));
      wb->sheets_[0].set_cell_style(next(12), next(12), 77);  // past the table's end
    }
    const CellStyle patch = seed % 2 ? bold() : solid_fill();
    const RangeRef range(S0, 1, 2, 10, 11);
    auto got = fast.apply_style_patch(range, patch);
    ASSERT_TRUE(got);
    std::vector<CellCoord> want;
    for (std::uint32_t r = range.r0; r <= range.r1; ++r)
      for (std::uint32_t c = range.c0; c <= range.c1; ++c) {
        const StyleId current = slow.style_id(at(r, c));
        const StyleId next = slow.styles.intern(slow.styles.get(current).merged_with(patch));
        if (next != current) {
          slow.sheets_[0].set_cell_style(r, c, next);
          want.push_back(at(r, c));
        }
      }
    EXPECT_EQ(*got, want) << seed;
    EXPECT_EQ(fast.styles.len(), slow.styles.len()) << seed;
    EXPECT_TRUE(fast.sheets_[0].cell_styles == slow.sheets_[0].cell_styles) << seed;
  }
}

TEST(Cells, SpillGuard) {
  Workbook wb;
  ASSERT_TRUE(wb.set_input(at(0, 0), "={1,2;3,4;5,6}"));  // 3 rows by 2 columns
  ASSERT_TRUE(wb.set_input(at(0, 5), "={1;2}"));
  ASSERT_TRUE(wb.set_input(at(1, 5), "x"));  // blocks the second spill
  struct Case {
    RangeRef range;
    bool ok;
  } cases[] = {
      {RangeRef(S0, 0, 0, 0, 0), true},    // the anchor alone
      {RangeRef(S0, 0, 0, 2, 1), true},    // the whole area
      {RangeRef(S0, 0, 0, 9, 9), true},    // more than the area
      {RangeRef(S0, 1, 1, 1, 1), false},   // an inner cell
      {RangeRef(S0, 0, 0, 1, 0), false},   // the anchor and the cell below
      {RangeRef(S0, 3, 0, 9, 9), true},    // below the area
      {RangeRef(S0, 1, 5, 1, 5), true},    // inside a blocked spill
  };
  for (const Case& c : cases) {
    auto r = wb.check_spill_edit(c.range);
    EXPECT_EQ(r.has_value(), c.ok) << c.range.debug();
    if (!r) {
      EXPECT_EQ(r.error().kind(), Error::Kind::SpillPart);
    }
  }
}

}  // namespace
}  // namespace model_sheet
