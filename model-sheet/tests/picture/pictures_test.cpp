// The pictures of a sheet: fresh ids (the top of the id range included),
// default names, replacement with its refusals, reordering; the pixel
// geometry of the grid and its inverse, under hidden, zero-width and
// absurdly wide lines; pictures through whole-line edits.
#include <cmath>
#include <limits>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "model_sheet/workbook/workbook.h"

namespace model_sheet::picture {
namespace {

using engine_formula::SheetId;
// The tests drive a Workbook through its public calls and compare ids, anchors and pixel positions
// with values worked out by hand or by a slower, plainer search. The random tests use fixed seeds,
// so a failure repeats with the same data. Pixel results rest on the line sizes set beforehand,
// and a SheetPixels layout is taken after those are set. The last test joins both halves: it edits
// lines and checks picture anchors by the rectangles they cover.
constexpr SheetId kSheet{0};

// The default anchor covers one pixel at the sheet's origin, for tests that look only at ids and
// names.
Picture pic(std::uint32_t id, ChartAnchor anchor = ChartAnchor{ChartAnchor::Absolute{0, 0, 9525, 9525}}) {
  Picture p;
  p.id = id;
  p.anchor = anchor;
  p.media = core_model::Media("image/png", {1, 2, 3});
  return p;
}

// List order is also stacking order, with the last picture in front, so the Reorder test can
// compare these ids directly.
std::vector<std::uint32_t> ids(const Workbook& wb) {
  std::vector<std::uint32_t> out;
  for (const Picture& p : wb.pictures(kSheet)) out.push_back(p.id);
  return out;
}

// Arguments go column before row for each corner, and the one offset, in EMU, applies to both axes
// of both corners.
ChartAnchor two_cell(std::uint32_t c0, std::uint32_t r0, std::uint32_t c1, std::uint32_t r1, std::int64_t off = 0) {
  return ChartAnchor{ChartAnchor::TwoCell{{c0, r0, off, off}, {c1, r1, off, off}}};
}

TEST(Pictures, FreshIdsAndDefaultNames) {
  Workbook wb;
  ASSERT_TRUE(wb.set_pictures(kSheet, {pic(2), pic(7)}));
  // The cases build on each other in one workbook. From ids 2 and 7, a given 0 becomes 8, one past
  // the largest; 2 is taken and becomes 9; 5 is free and is kept; 7 is taken and becomes 10.
  const struct {
    std::uint32_t given, expected;
  } cases[] = {{0, 8}, {2, 9}, {5, 5}, {7, 10}};
  for (const auto& c : cases) {
    auto added = wb.add_picture(kSheet, pic(c.given));
    ASSERT_TRUE(added) << c.given;
    EXPECT_EQ(*added, c.expected) << c.given;
    EXPECT_EQ(wb.pictures(kSheet).back().name, "Picture " + std::to_string(c.expected));
  }
  Picture named = pic(0);
  named.name = "Logo";
  ASSERT_TRUE(wb.add_picture(kSheet, named));
  EXPECT_EQ(wb.pictures(kSheet).back().name, "Logo");

  // [0, 4, 0] numbers after the largest given id, in list order.
  ASSERT_TRUE(wb.set_pictures(kSheet, {pic(0), pic(4), pic(0)}));
  EXPECT_EQ(ids(wb), (std::vector<std::uint32_t>{5, 4, 6}));
}

TEST(Pictures, IdsAtTheTopTakeTheSmallestFree) {
  Workbook wb;
  // One past UINT32_MAX would wrap to 0, the value that asks for a fresh id. The search for the
  // smallest free id gives 2 and 3 here, as 1 is in use, and the two adds below get 4 and 5.
  ASSERT_TRUE(wb.set_pictures(kSheet, {pic(UINT32_MAX), pic(1), pic(0), pic(0)}));
  EXPECT_EQ(ids(wb), (std::vector<std::uint32_t>{UINT32_MAX, 1, 2, 3}));
  EXPECT_EQ(*wb.add_picture(kSheet, pic(0)), 4u);
  EXPECT_EQ(*wb.add_picture(kSheet, pic(UINT32_MAX)), 5u);
}

TEST(Pictures, RefusalsLeaveTheListAsItWas) {
  Workbook wb;
  ASSERT_TRUE(wb.set_pictures(kSheet, {pic(1)}));
  Picture bad = pic(0);
  bad.transparency = 101;
  // The calls run while this array is being initialised, so all three refusals have happened
  // before the loop compares their messages.
  const struct {
    const char* desc;
    std::expected<void, Error> got;
    const char* error;
  } cases[] = {
      {"duplicate", wb.set_pictures(kSheet, {pic(3), pic(3)}), "invalid chart: duplicate picture id 3"},
      {"check first", wb.set_pictures(SheetId{9}, {pic(1), bad}), "invalid chart: invalid picture format"},
      {"unknown sheet", wb.set_pictures(SheetId{9}, {pic(1)}), "unknown sheet SheetId(9)"},
  };
  // A call that unexpectedly succeeds reads as an empty string and so fails against the expected
  // message.
  for (const auto& c : cases) EXPECT_EQ(c.got ? std::string() : c.got.error().to_string(), c.error) << c.desc;
  // The picture is checked before the sheet is looked up: with both wrong, the format error is the
  // one reported.
  EXPECT_EQ(wb.add_picture(SheetId{9}, bad).error().to_string(), "invalid chart: invalid picture format");
  EXPECT_EQ(wb.add_picture(SheetId{9}, pic(0)).error().to_string(), "unknown sheet SheetId(9)");
  EXPECT_EQ(wb.reorder_picture(SheetId{9}, 1, ZOrder::Back).error().to_string(), "unknown sheet SheetId(9)");
  EXPECT_EQ(ids(wb), (std::vector<std::uint32_t>{1}));
}

TEST(Pictures, Reorder) {
  // Front means the end of the list, so moving 2 to the front of 1, 2, 3 gives 1, 3, 2. A move
  // that changes nothing and an unknown id both return false as a value, whereas an unknown sheet
  // is an error.
  const struct {
    std::uint32_t id;
    ZOrder move;
    bool moved;
    std::vector<std::uint32_t> after;
  } cases[] = {
      {3, ZOrder::Forward, false, {1, 2, 3}}, {1, ZOrder::Backward, false, {1, 2, 3}},
      {2, ZOrder::Front, true, {1, 3, 2}},    {2, ZOrder::Back, true, {2, 1, 3}},
      {1, ZOrder::Forward, true, {2, 1, 3}},  {3, ZOrder::Backward, true, {1, 3, 2}},
      {9, ZOrder::Front, false, {1, 2, 3}},   {1, ZOrder::Back, false, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    Workbook wb;
    ASSERT_TRUE(wb.set_pictures(kSheet, {pic(1), pic(2), pic(3)}));
    EXPECT_EQ(*wb.reorder_picture(kSheet, c.id, c.move), c.moved) << c.id;
    EXPECT_EQ(ids(wb), c.after) << c.id;
  }
}

TEST(PixelGeometry, LinesAndStarts) {
  Workbook wb;
  // By default a column is 64 px and a row 20 px, giving 3 * 64 and 10 * 20.
  EXPECT_EQ(wb.col_start_px(kSheet, 3), 192);
  EXPECT_EQ(wb.row_start_px(kSheet, 10), 200);
  EXPECT_EQ(wb.col_px(SheetId{42}, 0), 64);  // a sheet without data has the defaults
  ASSERT_TRUE(wb.set_col_info(kSheet, 1, ColInfo{.width = 10.0}));
  ASSERT_TRUE(wb.set_row_info(kSheet, 2, RowInfo{.height = 12.75}));
  ASSERT_TRUE(wb.set_col_info(kSheet, 2, ColInfo{.hidden = true}));
  ASSERT_TRUE(wb.set_col_info(kSheet, 4, ColInfo{.width = 0.0}));
  // A width of 10 characters gives 10 * 7 + 5 = 75 px. The 5 px of padding do not apply to width
  // 0, which gives 0 px further down.
  EXPECT_EQ(wb.col_px(kSheet, 1), 75);
  // Heights are in points, and 12.75 * 96 / 72 = 17 px.
  EXPECT_EQ(wb.row_px(kSheet, 2), 17);
  EXPECT_EQ(wb.col_px(kSheet, 2), 0);
  EXPECT_EQ(wb.col_px(kSheet, 4), 0);
  EXPECT_EQ(wb.col_start_px(kSheet, 3), 64 + 75 + 0);
  EXPECT_EQ(wb.col_start_px(kSheet, 6), 64 + 75 + 0 + 64 + 0 + 64);
  EXPECT_EQ(wb.row_start_px(kSheet, 4), 20 + 20 + 17 + 20);

  // A point on the left edge of the column after the hidden one lands there.
  const auto a = std::get<ChartAnchor::TwoCell>(wb.px_anchor(kSheet, {139, 0, 0, 0}).value);
  // Pixel 139 is 64 + 75, where hidden column 2 and column 3 both start. A line without size holds
  // no point, so column 3 takes it.
  EXPECT_EQ(a.from.col, 3u);
  EXPECT_EQ(a.from.col_offset, 0);
}

TEST(PixelGeometry, AnchorsAndRectangles) {
  Workbook wb;
  EXPECT_EQ(wb.anchor_px(kSheet, ChartAnchor{ChartAnchor::Absolute{9525, 19050, 95250, 47625}}),
            (PxRect{1, 2, 10, 5}));
  // The second corner lies above and left of the first. The origin stays at the first corner (3 *
  // 64, 3 * 20) and the negative size becomes 0.
  EXPECT_EQ(wb.anchor_px(kSheet, two_cell(3, 3, 1, 1)), (PxRect{192, 60, 0, 0}));
  EXPECT_EQ(wb.anchor_px(kSheet, ChartAnchor{ChartAnchor::OneCell{{1, 1, 9525, 0}, 95250, 19050}}),
            (PxRect{65, 20, 10, 2}));

  // In the first case x = 100 is 64 + 36, so column 1 with 36 * 9525 = 342,900 EMU; the right edge
  // 164 is 128 + 36, in column 2. Rows work alike: 30 is 20 + 10 and 50 is 40 + 10. Negative
  // points clamp to the origin. Ten pixels past the last column's end means 64 + 10 = 74 px from
  // its start. NaN lands at 0, and infinity in the last row with the largest offset.
  const struct {
    PxRect rect;
    ChartAnchor::TwoCell expected;
  } cases[] = {
      {{100, 30, 64, 20}, {{1, 1, 342'900, 95'250}, {2, 2, 342'900, 95'250}}},
      {{-5, -7, 0, 0}, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
      // Past the last column: the last column, with an offset beyond it.
      {{16384.0 * 64 + 10, 0, 0, 0}, {{16383, 0, 74 * 9525, 0}, {16383, 0, 74 * 9525, 0}}},
      // NaN and infinities never reach an undefined cast.
      {{std::nan(""), std::numeric_limits<double>::infinity(), 0, 0},
       {{0, 1'048'575, 0, std::numeric_limits<std::int64_t>::max()},
        {0, 1'048'575, 0, std::numeric_limits<std::int64_t>::max()}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(std::get<ChartAnchor::TwoCell>(wb.px_anchor(kSheet, c.rect).value), c.expected) << c.rect.x;
}

// px_anchor of anchor_px gives back the anchor wherever its corners lie in a
// visible line, hidden and zero-width columns among the lines.
TEST(PixelGeometry, RoundTripIsStable) {
  Workbook wb;
  std::mt19937 rng(86);
  for (std::uint32_t c = 0; c < 40; ++c) {
    // Kind 3 sets nothing and leaves the column at its default width.
    const int kind = static_cast<int>(rng() % 4);
    if (kind == 0) {
      ASSERT_TRUE(wb.set_col_info(kSheet, c, ColInfo{.hidden = true}));
    }
    if (kind == 1) {
      ASSERT_TRUE(wb.set_col_info(kSheet, c, ColInfo{.width = 0.0}));
    }
    if (kind == 2) {
      ASSERT_TRUE(wb.set_col_info(kSheet, c, ColInfo{.width = 1.0 + rng() % 30}));
    }
  }
  for (std::uint32_t r = 0; r < 40; r += 3) ASSERT_TRUE(wb.set_row_info(kSheet, r, RowInfo{.height = 5.0 + r}));
  for (int i = 0; i < 500; ++i) {
    std::uint32_t c0 = rng() % 40, r0 = rng() % 40;
    while (wb.col_px(kSheet, c0) == 0) c0 = (c0 + 1) % 40;
    // The offset is a whole number of pixels below the column's width. A larger one would point
    // into a later column, and the way back would then name that column.
    const std::int64_t off = static_cast<std::int64_t>(rng() % static_cast<std::uint32_t>(wb.col_px(kSheet, c0))) * 9525;
    // Both corners share a column and an offset, so the rectangle has no width and each corner
    // still has to find its own cell.
    const ChartAnchor a{ChartAnchor::TwoCell{{c0, r0, off, 0}, {c0, r0 + 1, off, 0}}};
    const ChartAnchor back = wb.px_anchor(kSheet, wb.anchor_px(kSheet, a));
    EXPECT_EQ(back, a) << c0 << " " << r0 << " " << off;
    // A second trip from the result must also change nothing, so repeated conversions cannot
    // drift.
    EXPECT_EQ(wb.px_anchor(kSheet, wb.anchor_px(kSheet, back)), back);
  }
}

// The prefix-sum layout against the plain walk over the sized lines, and its
// point search against a scan line by line, on random sheets with hidden,
// zero-size and sized lines.
TEST(PixelGeometry, LayoutMatchesTheWalk) {
  std::mt19937 rng(2026);
  for (int round = 0; round < 8; ++round) {
    Workbook wb;
    for (int i = 0; i < 60; ++i) {
      const std::uint32_t r = rng() % 200;
      const int kind = static_cast<int>(rng() % 3);
      ASSERT_TRUE(wb.set_row_info(kSheet, r, kind == 0 ? RowInfo{.hidden = true} : RowInfo{.height = (rng() % 40) * 1.0}));
    }
    const SheetPixels layout = wb.sheet_pixels(kSheet);
    // Sized rows end below 200, so the last twenty probes fall in the run of default rows after
    // them.
    for (std::uint32_t r = 0; r < 220; ++r) {
      ASSERT_EQ(layout.rows().start(r), wb.row_start_px(kSheet, r)) << round << " " << r;
      ASSERT_EQ(layout.rows().size(r), wb.row_px(kSheet, r)) << round << " " << r;
    }
    for (int i = 0; i < 150; ++i) {
      const double p = (rng() % 50000) / 10.0;
      // the literal rule: the first line that ends after the point
      std::uint32_t line = 0;
      while (line < engine_formula::LAST_ROW && wb.row_start_px(kSheet, line + 1) <= p) ++line;
      // The remainder is measured from the found line's start. The scan above steps on at
      // equality, so a point on a shared edge belongs to the later line and zero-size lines are
      // passed over.
      const auto [found, rest] = layout.rows().find(p);
      ASSERT_EQ(found, line) << round << " " << p;
      ASSERT_EQ(rest, p - wb.row_start_px(kSheet, line)) << round << " " << p;
    }
  }
}

// The point search (sized lines first, then the run of default lines after
// them) against a binary search over every line of the axis by its start,
// on axes with few and many sized lines, hidden ones, and sized lines at the
// axis's end; points anywhere up to past the axis's end.
TEST(PixelGeometry, FindMatchesASearchOverEveryLine) {
  std::mt19937 rng(4096);
  for (int round = 0; round < 60; ++round) {
    const std::uint32_t last = round % 3 == 0 ? 50 : round % 3 == 1 ? 5000 : engine_formula::LAST_ROW;
    const double def = round % 2 ? 20.0 : 17.0;
    // A map leaves the lines sorted and without duplicates when they are handed to the axis; a
    // repeated index keeps its last size.
    std::map<std::uint32_t, double> sized;
    const int n = static_cast<int>(rng() % (round % 4 == 0 ? 3 : 400));
    for (int i = 0; i < n; ++i) {
      // About one line in five lies within the last twenty of the axis, so some rounds have sized
      // lines on both sides of a long default run.
      const std::uint32_t at = rng() % 5 == 0 ? last - static_cast<std::uint32_t>(rng() % std::min<std::uint32_t>(last, 20))
                                              : static_cast<std::uint32_t>(rng() % std::min<std::uint32_t>(last + 1, 3000));
      sized[at] = rng() % 4 == 0 ? 0.0 : (rng() % 400) / 4.0;
    }
    const PixelAxis axis(def, last, std::vector<std::pair<std::uint32_t, double>>(sized.begin(), sized.end()));
    // The start of the line after the last one is the end of the whole axis.
    const double end = axis.start(std::uint64_t{last} + 1);
    for (int k = 0; k < 300; ++k) {
      double p = k % 10 == 0 ? end + (rng() % 100) : (rng() % 1000000) / 1e6 * std::min(end * 1.01, 80000.0);
      if (k % 10 == 1) p = end;
      if (k % 10 == 2) p = -3.0;
      // These points fall exactly on an edge of a sized line: its start when k % 20 is 3, its end
      // when it is 13.
      if (k % 10 == 3 && !sized.empty()) {
        const auto it = std::next(sized.begin(), static_cast<long>(rng() % sized.size()));
        p = axis.start(it->first) + (k % 20 == 3 ? 0.0 : it->second);
      }
      std::uint32_t lo = 0;
      std::uint32_t hi = last;
      const double at = p > 0 ? p : 0.0;
      // Starts never decrease, so halving finds the first line that ends after the point. The last
      // line is the upper bound and is not tested itself, so a point past the axis's end gives
      // that line with a remainder beyond its size. Negative points were raised to 0 above.
      while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (axis.start(std::uint64_t{mid} + 1) > at)
          hi = mid;
        else
          lo = mid + 1;
      }
      ASSERT_EQ(axis.find(p), (std::pair{lo, at - axis.start(lo)})) << round << " at " << p;
    }
  }
}

// The layout after a whole-line edit, moved from the layout before it, is
// the layout built afresh from the moved line records: random sheets with
// sized, hidden and zero-size lines (some near the sheet's end, pushed off by
// inserts), random inserts and deletes of rows and columns.
TEST(PixelGeometry, ShiftedLayoutMatchesAFreshOne) {
  using engine_formula::LAST_COL;
  using engine_formula::LAST_ROW;
  using engine_formula::StructuralOp;
  using Kind = StructuralOp::Kind;
  std::mt19937 rng(86);
  for (int round = 0; round < 40; ++round) {
    Workbook wb;
    const auto near = [&](std::uint32_t last) {
      return rng() % 4 == 0 ? last - static_cast<std::uint32_t>(rng() % 30) : static_cast<std::uint32_t>(rng() % 300);
    };
    for (int i = 0; i < 80; ++i) {
      const int kind = static_cast<int>(rng() % 3);
      ASSERT_TRUE(wb.set_row_info(kSheet, near(LAST_ROW),
                                  kind == 0 ? RowInfo{.hidden = true} : RowInfo{.height = (rng() % 40) * 1.5}));
      ASSERT_TRUE(wb.set_col_info(kSheet, near(LAST_COL),
                                  kind == 0 ? ColInfo{.hidden = true} : ColInfo{.width = (rng() % 30) * 0.75}));
    }
    // The five edits run on the same workbook, so each one starts from the lines left by those
    // before it.
    for (int step = 0; step < 5; ++step) {
      // The cast needs values 0 to 3 to be the four whole-line edits; what is not one of the three
      // kinds named below goes to delete_cols.
      const Kind kind = static_cast<Kind>(rng() % 4);
      const bool rows = kind == Kind::InsertRows || kind == Kind::DeleteRows;
      const std::uint32_t last = rows ? LAST_ROW : LAST_COL;
      const std::uint32_t at = rng() % 3 == 0 ? last - static_cast<std::uint32_t>(rng() % 40) : static_cast<std::uint32_t>(rng() % 300);
      const std::uint32_t count = 1 + static_cast<std::uint32_t>(rng() % 50);
      // The count is cut so that the edit ends at the last line: at last - 5, a count of 50
      // becomes 6.
      const StructuralOp op{kind, at, std::min(count, last - at + 1)};
      // This layout has to be taken before the edit, because shifted applies the same edit to it;
      // taken afterwards, the lines would move twice.
      const SheetPixels before = wb.sheet_pixels(kSheet);
      const bool done = kind == Kind::InsertRows   ? wb.insert_rows(kSheet, op.at, op.count).has_value()
                        : kind == Kind::DeleteRows ? wb.delete_rows(kSheet, op.at, op.count).has_value()
                        : kind == Kind::InsertCols ? wb.insert_cols(kSheet, op.at, op.count).has_value()
                                                   : wb.delete_cols(kSheet, op.at, op.count).has_value();
      ASSERT_TRUE(done) << round << " " << step;
      const SheetPixels moved = before.shifted(op);
      const SheetPixels fresh = wb.sheet_pixels(kSheet);
      // A failed ASSERT inside this lambda leaves only the lambda, so the test itself goes on to
      // the other axis and the next step.
      const auto same = [&](const PixelAxis& a, const PixelAxis& b, std::uint32_t axis_last) {
        std::vector<std::uint32_t> probe;
        for (std::uint32_t i = 0; i < 400; ++i) probe.push_back(i);
        // Probes from the far end cover sized lines placed there and those that inserts push past
        // the last line.
        for (std::uint32_t i = 0; i < 120; ++i) probe.push_back(axis_last - i);
        for (const std::uint32_t i : probe) {
          ASSERT_EQ(a.size(i), b.size(i)) << round << " " << step << " line " << i;
          ASSERT_EQ(a.start(i), b.start(i)) << round << " " << step << " line " << i;
        }
        ASSERT_EQ(a.start(std::uint64_t{axis_last} + 1), b.start(std::uint64_t{axis_last} + 1));
        for (int k = 0; k < 60; ++k) {
          const double p = (rng() % 80000) / 8.0;
          ASSERT_EQ(a.find(p), b.find(p)) << round << " " << step << " at " << p;
        }
        const double end = b.start(std::uint64_t{axis_last} + 1);
        ASSERT_EQ(a.find(end - 3.25), b.find(end - 3.25));
      };
      // Both axes are compared although an edit touches one, so the other has to come through
      // unchanged.
      same(moved.rows(), fresh.rows(), LAST_ROW);
      same(moved.cols(), fresh.cols(), LAST_COL);
    }
  }
}

TEST(PixelGeometry, HugeWidthsStayFinite) {
  Workbook wb;
  // The largest double is about 1.8e308, so plainly adding two such widths would already give
  // infinity.
  ASSERT_TRUE(wb.set_col_info(kSheet, 2, ColInfo{.width = 1e308}));
  ASSERT_TRUE(wb.set_col_info(kSheet, 5, ColInfo{.width = 1e308}));
  ASSERT_TRUE(wb.set_row_info(kSheet, 1, RowInfo{.height = 1e308}));
  EXPECT_TRUE(std::isfinite(wb.col_start_px(kSheet, 16383)));
  EXPECT_TRUE(std::isfinite(wb.row_start_px(kSheet, 1'048'575)));
  const PxRect r = wb.anchor_px(kSheet, two_cell(1, 0, 7, 3));
  EXPECT_TRUE(std::isfinite(r.width) && std::isfinite(r.height));
  const auto a = std::get<ChartAnchor::TwoCell>(wb.px_anchor(kSheet, r).value);
  EXPECT_EQ(a.from.col, 1u);
  EXPECT_EQ(a.to.col, 7u);
  EXPECT_EQ(a.to.row, 3u);
  // No result is compared here. The call has to get through coordinates far beyond what a 64-bit
  // offset can hold.
  wb.px_anchor(kSheet, {1e300, 1e300, 1e308, 1e308});
}

TEST(PicturesUnderLineEdits, EachPlacementFollowsItsRule) {
  Workbook wb;
  auto with = [](std::uint32_t id, Placement edit_as, ChartAnchor a) {
    Picture p = pic(id, a);
    p.edit_as = edit_as;
    return p;
  };
  // Each over B3:D6 with offsets of one pixel.
  const ChartAnchor over = two_cell(1, 2, 3, 5, 9525);
  ASSERT_TRUE(wb.set_pictures(kSheet, {with(1, Placement::MoveAndSize, over), with(2, Placement::Move, over),
                                       with(3, Placement::Fixed, over),
                                       with(4, Placement::Fixed, ChartAnchor{ChartAnchor::OneCell{{1, 2, 0, 0}, 9525, 9525}})}));
  ASSERT_TRUE(wb.set_row_info(kSheet, 0, RowInfo{.height = 30}));  // sizes differ after the move
  // Row 0 is now 30 pt, or 40 px, so the rectangle starts at x = 65, y = 61 and measures 128 by 60
  // px.
  const PxRect sized = wb.anchor_px(kSheet, over);
  ASSERT_TRUE(wb.insert_rows(kSheet, 3, 2));  // inside the pictures
  // This is a reference, so the checks after the second insert read the updated anchors through
  // it; a copy would still show the old ones.
  const auto& list = wb.pictures(kSheet);
  // The insert at row 3 lies below the top corner's row 2 and above the bottom corner's row 5, so
  // only the bottom moves, to row 7.
  EXPECT_EQ(list[0].anchor, two_cell(1, 2, 3, 7, 9525));  // stretches
  const PxRect moved = wb.anchor_px(kSheet, list[1].anchor);
  EXPECT_EQ(moved.x, sized.x);
  EXPECT_EQ(moved.y, sized.y);
  // The size goes through new cell offsets and back to pixels, so a tiny rounding difference is
  // allowed.
  EXPECT_NEAR(moved.height, sized.height, 1e-9);  // keeps its size
  EXPECT_EQ(wb.anchor_px(kSheet, list[2].anchor), sized);  // keeps its place
  EXPECT_EQ(list[3].anchor, (ChartAnchor{ChartAnchor::OneCell{{1, 2, 0, 0}, 9525, 9525}}));

  // Inserted above: MoveAndSize and Move slide down, Fixed stays put.
  ASSERT_TRUE(wb.insert_rows(kSheet, 0, 1));
  // Here both corners lie below the insert and move by one row: 2 to 3 and 7 to 8.
  EXPECT_EQ(list[0].anchor, two_cell(1, 3, 3, 8, 9525));
  EXPECT_EQ(wb.anchor_px(kSheet, list[2].anchor), sized);
  EXPECT_EQ(wb.anchor_px(kSheet, list[1].anchor).height, moved.height);

  // A cell shift moves no picture.
  const auto anchors = [&] {
    // The anchors are copied out, so the values kept before the shift cannot change along with the
    // workbook.
    std::vector<ChartAnchor> out;
    for (const Picture& p : wb.pictures(kSheet)) out.push_back(p.anchor);
    return out;
  };
  const auto kept = anchors();
  ASSERT_TRUE(wb.shift_cells(kSheet, StructuralOp{StructuralOp::Kind::InsertRows, 0, 1}, 0, 2));
  EXPECT_EQ(anchors(), kept);
}

}  // namespace
}  // namespace model_sheet::picture
