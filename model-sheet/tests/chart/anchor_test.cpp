// Drawing anchors: the check over the edges of each kind, the move under row
// and column edits (tables of corners), a property that a valid anchor stays
// valid under any edit, and the JSON form.
#include "model_sheet/chart/anchor.h"

#include <random>

#include <gtest/gtest.h>

#include "codec/json.h"
#include "codec/json/testing.h"

namespace model_sheet::chart {
namespace {

namespace ef = engine_formula;
using Op = ef::StructuralOp;
using K = Op::Kind;

ChartAnchor two(CellOffset from, CellOffset to) { return ChartAnchor{ChartAnchor::TwoCell{from, to}}; }
// The size stands beside the one corner, so moving that corner moves the whole drawing without
// resizing it.
ChartAnchor one(CellOffset from, std::int64_t w, std::int64_t h) {
  return ChartAnchor{ChartAnchor::OneCell{from, w, h}};
}
ChartAnchor absolute(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
  return ChartAnchor{ChartAnchor::Absolute{x, y, w, h}};
}

TEST(ChartAnchor, CheckAtTheEdgesOfEachKind) {
  struct Case {
    const char* desc;
    ChartAnchor anchor;
    bool valid;
  };
  // A corner is written column first: {3, 4, 10, 10} is column 3, row 4, then the column and row
  // offsets. The last valid column is 16383 and the last valid row 1048575. The order of the
  // corners is tested by cell alone, so within one cell the offset of "to" may be the smaller one.
  // Offsets and sizes run from 0 to kMaxEmu, while the position of an absolute anchor may be
  // negative.
  const Case cases[] = {
      {"to at the last cell", two({0, 0}, {16383, 1048575}), true},
      {"to.col past the grid", two({0, 0}, {16384, 5}), false},
      {"from.row past the grid", two({0, 1048576}, {0, 1048576}), false},
      {"from equals to", two({3, 4, 10, 10}, {3, 4, 10, 10}), true},
      {"to one row above from", two({3, 4}, {3, 3}), false},
      {"to one column left of from", two({3, 4}, {2, 9}), false},
      {"same cell, smaller offset of to", two({3, 4, 500, 500}, {3, 4, 100, 100}), true},
      {"offset -1 in from", two({0, 0, -1, 0}, {1, 1}), false},
      {"offset -1 in to", two({0, 0}, {1, 1, 0, -1}), false},
      {"offsets of 0", two({0, 0, 0, 0}, {1, 1, 0, 0}), true},
      {"offsets at the longest length a drawing holds", two({0, 0, kMaxEmu, kMaxEmu}, {1, 1, 0, 0}), true},
      {"an offset past it", two({0, 0, kMaxEmu + 1, 0}, {1, 1, 0, 0}), false},
      {"huge offsets", two({0, 0, INT64_MAX, INT64_MAX}, {1, 1, 0, 0}), false},
      {"one cell as wide as a drawing holds", one({0, 0}, kMaxEmu, kMaxEmu), true},
      {"one cell wider", one({0, 0}, kMaxEmu + 1, 0), false},
      {"one cell of width 0", one({0, 0}, 0, 0), true},
      {"one cell of width -1", one({0, 0}, -1, 0), false},
      {"one cell of height -1", one({0, 0}, 0, -1), false},
      {"one cell at row 1048576", one({0, 1048576}, 1, 1), false},
      {"one cell with a negative offset", one({0, 0, 0, -5}, 1, 1), false},
      {"absolute at x -5", absolute(-5, -7, 10, 10), true},
      {"absolute of height -1", absolute(0, 0, 10, -1), false},
      {"absolute of width -1", absolute(0, 0, -1, 10), false},
  };
  for (const Case& c : cases) {
    const auto r = c.anchor.check();
    EXPECT_EQ(r.has_value(), c.valid) << c.desc;
    // Whichever rule is broken, the refusal has the same text and code, so a caller cannot tell
    // from it which edge was at fault.
    if (!r) {
      EXPECT_EQ(r.error().to_string(), "invalid chart: invalid anchor") << c.desc;
      EXPECT_EQ(r.error().code(), "invalid_chart");
    }
  }
}

TEST(ChartAnchor, ShiftMovesCornersOnTheEditedAxis) {
  struct Case {
    const char* desc;
    Op op;
    CellOffset before;
    CellOffset after;
  };
  // An insertion at row 10 of 3 rows leaves row 9 and takes row 10 to 13. A deletion of 3 rows at
  // row 5 covers rows 5 to 7: row 6 falls to 5 and loses its row offset, row 8 moves up to 5 and
  // keeps it. The column offset is not touched by row edits. With a start of 1048575 and a count
  // of 4294967295 the end of the band does not fit 32 bits: a wrapped sum would be 1048574, and
  // the deleted row would pass for one behind the band.
  const Case cases[] = {
      {"insert rows: above stays", {K::InsertRows, 10, 3}, {2, 9, 7, 8}, {2, 9, 7, 8}},
      {"insert rows: at moves with its offset", {K::InsertRows, 10, 3}, {2, 10, 7, 8}, {2, 13, 7, 8}},
      {"insert rows: pushed past the end clamps", {K::InsertRows, 10, 4000000000u},
       {2, 1048570, 7, 8}, {2, 1048575, 7, 8}},
      {"delete rows: in the band goes to its top, offset 0", {K::DeleteRows, 5, 3}, {2, 6, 7, 100}, {2, 5, 7, 0}},
      {"delete rows: at the band's first row counts as deleted", {K::DeleteRows, 5, 3}, {2, 5, 7, 9}, {2, 5, 7, 0}},
      {"delete rows: after moves up, offset kept", {K::DeleteRows, 5, 3}, {2, 8, 7, 9}, {2, 5, 7, 9}},
      {"delete rows: above stays", {K::DeleteRows, 5, 3}, {2, 4, 7, 9}, {2, 4, 7, 9}},
      {"delete rows: a band reaching past the end", {K::DeleteRows, 1048575, 4294967295u},
       {2, 1048575, 7, 9}, {2, 1048575, 7, 0}},
      {"insert columns", {K::InsertCols, 2, 5}, {3, 1, 7, 9}, {8, 1, 7, 9}},
      {"delete columns in the band", {K::DeleteCols, 2, 5}, {3, 1, 7, 9}, {2, 1, 0, 9}},
      {"count 0 changes nothing", {K::DeleteRows, 0, 0}, {3, 1, 7, 9}, {3, 1, 7, 9}},
      {"an unknown kind changes nothing", {static_cast<K>(9), 0, 5}, {3, 1, 7, 9}, {3, 1, 7, 9}},
  };
  for (const Case& c : cases) {
    // Every row of the table is run as both corners of a two-cell anchor and as the corner of a
    // one-cell anchor, whose size must stay 40 by 50. An absolute anchor is not tied to cells, so
    // no edit moves it.
    ChartAnchor a = two(c.before, c.before);
    a.shift(c.op);
    EXPECT_EQ(a, two(c.after, c.after)) << c.desc;
    ChartAnchor b = one(c.before, 40, 50);
    b.shift(c.op);
    EXPECT_EQ(b, one(c.after, 40, 50)) << c.desc;
    ChartAnchor abs = absolute(1, 2, 3, 4);
    abs.shift(c.op);
    EXPECT_EQ(abs, absolute(1, 2, 3, 4)) << c.desc;
  }
  // A deletion over the whole anchor keeps it, flat, on the band's first row.
  ChartAnchor covered = two({1, 6, 5, 5}, {4, 9, 5, 5});
  // The band is rows 5 to 14, so rows 6 and 9 both land on row 5 with row offset 0. The columns
  // still run from 1 to 4, and the anchor stays valid because equal rows are allowed.
  covered.shift({K::DeleteRows, 5, 10});
  EXPECT_EQ(covered, two({1, 5, 5, 0}, {4, 5, 5, 0}));
}

TEST(ChartAnchor, AValidAnchorStaysValidUnderAnyEdit) {
  // The seed is fixed, so a failure comes back on the next run with the same edit.
  std::mt19937_64 g(89);
  const auto pick = [&](std::uint64_t n) { return static_cast<std::uint32_t>(g() % n); };
  // A quarter of the draws are 0 and a quarter lie within the last three positions of the axis,
  // because clamping and band edges matter there. The rest spread over the whole axis, last
  // position included.
  const auto coord = [&](std::uint32_t last) {
    switch (pick(4)) {
      case 0: return std::uint32_t{0};
      case 1: return last - pick(3);
      default: return pick(last + 1);
    }
  };
  // A quarter of the counts are 0 and a quarter are the three largest 32-bit values, where
  // position plus count would overflow. The rest go up to 1999999, which is more than the sheet
  // has rows.
  const auto count = [&]() -> std::uint32_t {
    switch (pick(4)) {
      case 0: return 0;
      case 1: return UINT32_MAX - pick(3);
      default: return pick(2000000);
    }
  };
  for (int i = 0; i < 20000; ++i) {
    CellOffset from{coord(16383), coord(1048575), static_cast<std::int64_t>(pick(1000)),
                    static_cast<std::int64_t>(pick(1000))};
    // Starting from a copy and adding 0 to 49 on each axis keeps "to" from lying before "from",
    // even when the grid's end cuts it short.
    CellOffset to = from;
    to.col = std::min<std::uint32_t>(16383, from.col + pick(50));
    to.row = std::min<std::uint32_t>(1048575, from.row + pick(50));
    // This may be smaller than the column offset of "from", which is valid even when both corners
    // are in one cell.
    to.col_offset = pick(1000);
    ChartAnchor a = pick(2) ? two(from, to) : one(from, pick(100), pick(100));
    // Tests the generator itself: without a valid starting anchor the check after the edit would
    // prove nothing.
    ASSERT_TRUE(a.check());
    // The position is drawn without regard to the kind, so a column edit can also begin far beyond
    // column 16383.
    const Op op{static_cast<K>(pick(4)), coord(pick(2) ? 16383u : 1048575u), count()};
    // shift changes the anchor in place, so the comparison below needs this copy.
    const ChartAnchor before = a;
    a.shift(op);
    ASSERT_TRUE(a.check()) << "at " << op.at << " count " << op.count << " kind "
                           << static_cast<int>(op.kind);
    // The other axis never moves.
    const auto& f0 = std::holds_alternative<ChartAnchor::TwoCell>(before.value)
                         ? std::get<ChartAnchor::TwoCell>(before.value).from
                         : std::get<ChartAnchor::OneCell>(before.value).from;
    const auto& f1 = std::holds_alternative<ChartAnchor::TwoCell>(a.value) ? std::get<ChartAnchor::TwoCell>(a.value).from
                                                                          : std::get<ChartAnchor::OneCell>(a.value).from;
    // A row edit must leave the column and its offset alone, and a column edit the row and its
    // offset. The corner compared is "from", which both kinds of anchor have.
    if (op.is_row_kind()) {
      EXPECT_EQ(f0.col, f1.col);
      EXPECT_EQ(f0.col_offset, f1.col_offset);
    } else {
      EXPECT_EQ(f0.row, f1.row);
      EXPECT_EQ(f0.row_offset, f1.row_offset);
    }
  }
}

namespace cj = codec::json;
using cj::testing::expect_both_modes;
using cj::testing::ModeCase;
using cj::testing::read_as;
using cj::testing::Runner;
constexpr Runner kAnchor = read_as<ChartAnchor>;

// The expected text is either the anchor written out again or the error. Missing offsets are
// written as 0, an unknown field such as "note" is dropped, and "type" may come after other fields
// but is written first. Reading does not apply the rules of check(): a width of -5 and column
// 20000 pass here although check() refuses them. What it does refuse is a length beyond
// 27273042316900 in either direction, a wrong number type, a missing or repeated field, and a type
// name in the wrong case.
const ModeCase kAnchorCases[] = {
    {kAnchor, R"({"type":"twoCell","from":{"col":1,"row":2},"to":{"col":3,"row":4}})",
     R"({"type":"twoCell","from":{"col":1,"row":2,"colOffset":0,"rowOffset":0},"to":{"col":3,"row":4,"colOffset":0,"rowOffset":0}})",
     ""},
    {kAnchor, R"({"from":{"col":1,"row":2},"width":-5,"height":9,"type":"oneCell","note":1})",
     R"({"type":"oneCell","from":{"col":1,"row":2,"colOffset":0,"rowOffset":0},"width":-5,"height":9})", ""},
    {kAnchor, R"({"type":"absolute","x":-27273042316900,"y":2,"width":3,"height":27273042316900})",
     R"({"type":"absolute","x":-27273042316900,"y":2,"width":3,"height":27273042316900})", ""},
    {kAnchor, R"({"type":"absolute","x":-1,"y":2,"width":3,"height":9223372036854775807})",
     "error: invalid value: integer `9223372036854775807`, expected i64 from -27273042316900 to 27273042316900", ""},
    {kAnchor, R"({"type":"oneCell","from":{"col":1,"row":2,"rowOffset":27273042316901},"width":1,"height":1})",
     "error: invalid value: integer `27273042316901`, expected i64 from -27273042316900 to 27273042316900", ""},
    {kAnchor, R"({"type":"twoCell","from":{"col":20000,"row":2},"to":{"col":3,"row":4}})",
     R"({"type":"twoCell","from":{"col":20000,"row":2,"colOffset":0,"rowOffset":0},"to":{"col":3,"row":4,"colOffset":0,"rowOffset":0}})",
     ""},
    {kAnchor, R"({"type":"TwoCell","from":{"col":1,"row":2},"to":{"col":3,"row":4}})",
     "error: unknown variant `TwoCell`, expected one of `twoCell`, `oneCell`, `absolute`", ""},
    {kAnchor, R"({"type":"twoCell","from":{"col":1,"row":2}})", "error: missing field `to`", ""},
    {kAnchor, R"({"type":"twoCell","from":{"col":1,"row":2,"colOffset":1.5},"to":{"col":3,"row":4}})",
     "error: invalid type: floating point `1.5`, expected i64", ""},
    {kAnchor, R"({"type":"twoCell","from":{"col":-1,"row":2},"to":{"col":3,"row":4}})",
     "error: invalid value: integer `-1`, expected u32", ""},
    {kAnchor, R"({"type":"oneCell","from":{"col":1,"row":2},"from":{"col":1,"row":2},"width":1,"height":1})",
     "error: duplicate field `from`", ""},
};

TEST(ChartAnchorJson, EdgeCasesInBothModes) { expect_both_modes(kAnchorCases); }

}  // namespace
}  // namespace model_sheet::chart
