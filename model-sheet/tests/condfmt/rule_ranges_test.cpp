// The range machinery of rules: cutting, merging, placing, sorting and
// shifting, as tables of cases, and the fast paths (coalescing, placing,
// permuting) against plain versions that follow the scan literally.
#include "model_sheet/condfmt/rule_ranges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <tuple>


namespace model_sheet::rules {
namespace {

namespace ef = engine_formula;
using ef::StructuralOp;

// "B2:C3" or "B2" as a rectangle.
CellRect R(std::string_view a1) {
  // Letters are read as a base-26 number in which A is 1, and both parts then drop by one to count
  // from zero: "B2" gives {1, 1} and "AA10" gives {9, 26}, row first. The text has to be well
  // formed with a row of at least 1, since a missing or zero row wraps around to the largest
  // 32-bit number.
  auto parse_cell = [](std::string_view s) {
    std::uint32_t col = 0;
    std::size_t i = 0;
    while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i])))
      col = col * 26 + static_cast<std::uint32_t>(std::toupper(s[i++]) - 'A' + 1);
    std::uint32_t row = 0;
    for (; i < s.size(); ++i) row = row * 10 + static_cast<std::uint32_t>(s[i] - '0');
    return std::pair{row - 1, col - 1};
  };
  const std::size_t colon = a1.find(':');
  const auto a = parse_cell(a1.substr(0, colon));
  const auto b = colon == std::string_view::npos ? a : parse_cell(a1.substr(colon + 1));
  return CellRect{a.first, a.second, b.first, b.second};
}

// The rectangles stay in the order given and nothing is merged, because many expectations compare
// whole lists and so check the order as well as the cells.
Rects Rs(std::initializer_list<std::string_view> list) {
  Rects out;
  for (auto s : list) out.push_back(R(s));
  return out;
}

std::string show(const Rects& rs) {
  std::string out;
  for (const CellRect& r : rs) out += r.debug() + " ";
  return out;
}

// An id of 0 stands for "not numbered yet", which finish() replaces.
CfRule expression_rule(Rects ranges, std::string formula, std::uint32_t id = 0) {
  CfRule r;
  r.id = id;
  r.ranges = std::move(ranges);
  r.kind = CfKind(cf_kind::Expression{std::move(formula)});
  return r;
}

// Works for expression rules only: std::get throws if the rule holds another kind.
std::string formula_of(const CfRule& r) { return std::get<cf_kind::Expression>(r.kind).formula; }

// ---- literal versions -----------------------------------------------------------------

bool merges_into(const CellRect& a, const CellRect& b) {
  // The relation has a direction: a must start no later than b. It holds when both span the same
  // rows and b starts inside a or right after it, when the same is true of columns, or when a
  // contains b, so the bounding box of the two never adds a cell. A1:A2 takes A3:A4 because 2 <= 1
  // + 1. The sum is done in 64 bits so that the largest coordinate plus one does not wrap to zero.
  return (a.r0 == b.r0 && a.r1 == b.r1 && a.c0 <= b.c0 && std::uint64_t{b.c0} <= std::uint64_t{a.c1} + 1) ||
         (a.c0 == b.c0 && a.c1 == b.c1 && a.r0 <= b.r0 && std::uint64_t{b.r0} <= std::uint64_t{a.r1} + 1) ||
         (a.r0 <= b.r0 && a.c0 <= b.c0 && b.r1 <= a.r1 && b.c1 <= a.c1);
}

// Merges the first pair found, in order of i and then j, and starts again from the front until no
// pair is left. Each merge shortens the list by one, so it ends. The order of the input can decide
// the outcome: of A1, B1 and A2, the cell A1 joins whichever neighbour comes first in the list.
Rects literal_coalesce(Rects list) {
  bool again = true;
  while (again) {
    again = false;
    for (std::size_t i = 0; i < list.size() && !again; ++i)
      for (std::size_t j = 0; j < list.size() && !again; ++j) {
        if (j == i || !merges_into(list[i], list[j])) continue;
        const CellRect a = list[i], b = list[j];
        list[i] = {std::min(a.r0, b.r0), std::min(a.c0, b.c0), std::max(a.r1, b.r1), std::max(a.c1, b.c1)};
        // Erasing j moves the later elements down, so i and j no longer point where they did.
        // Setting again right after ends both loops before either index is used.
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
        again = true;
      }
  }
  // Column first, then row. Two unmerged rectangles can share a corner, such as A1:C1 and A1:A3,
  // and the stable sort leaves those in scan order.
  std::stable_sort(list.begin(), list.end(),
                   [](const CellRect& a, const CellRect& b) { return std::tie(a.c0, a.r0) < std::tie(b.c0, b.r0); });
  return list;
}

// Swaps rows and columns. Applying it twice gives the rectangle back, so literal_permute can treat
// a sort of columns as a sort of rows and turn the result round at the end.
CellRect tr(const CellRect& r) { return {r.c0, r.r0, r.c1, r.r1}; }

// Cuts the moved lines out of the rectangles within the band lo..hi, puts every covered cell back
// singly at its target line, and coalesces. For A1:C1 with band 0..1 and row 0 going to row 2, the
// cut leaves C1, the cells A3 and B3 come back, and the result is A3:B3 and C1.
Rects literal_permute(Rects rects, bool columns, std::uint32_t lo, std::uint32_t hi,
                      const std::vector<LineMove>& moves) {
  if (columns)
    for (CellRect& r : rects) r = tr(r);
  // The map keeps the last target given for a repeated source and yields the sources in rising
  // order, which the grouping below depends on.
  std::map<std::uint32_t, std::uint32_t> to;
  for (const auto& [f, t] : moves) to[f] = t;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> blocks;
  // Neighbouring sources become one block, so 0, 1, 2 and 5 give 0..2 and 5..5. Cutting whole
  // blocks leaves other pieces in another order than cutting line by line would, and that order
  // feeds the coalescing.
  for (const auto& [f, t] : to) {
    if (!blocks.empty() && blocks.back().second + 1 == f)
      blocks.back().second = f;
    else
      blocks.push_back({f, f});
  }
  Rects work = rects;
  for (const auto& [a, b] : blocks) {
    Rects next;
    for (const CellRect& r : work) {
      Rects pieces = rect_subtract(r, CellRect{a, lo, b, hi});
      next.insert(next.end(), pieces.begin(), pieces.end());
    }
    work = std::move(next);
  }
  // Coverage is looked up in rects, not in work, because the moved lines have already been cut out
  // of work.
  for (std::uint32_t k = lo; k <= hi; ++k) {
    std::vector<std::uint32_t> targets;
    for (const auto& [f, t] : to)
      if (std::any_of(rects.begin(), rects.end(), [&](const CellRect& r) { return r.contains(f, k); }))
        targets.push_back(t);
    // Targets go back in rising order at each position across the band, which fixes the input
    // order that the merging depends on.
    std::sort(targets.begin(), targets.end());
    for (std::uint32_t t : targets) work.push_back({t, k, t, k});
  }
  // Coalescing comes before the turn back, so a result for columns is ordered by row and then by
  // column. That is why C1:C2 stands before A3:A5 in the table for sorted columns.
  Rects out = literal_coalesce(std::move(work));
  if (columns)
    for (CellRect& r : out) r = tr(r);
  return out;
}

// Tries the rules one by one, the hinted one first, and widens the first that is equivalent to the
// new one; only when none is does the new rule enter the list. It returns the index of the rule
// that now covers the ranges. A hint of 2 in a list of four gives the order 2, 0, 1, 3.
std::size_t literal_place(std::vector<CfRule>& list, CfRule rule, std::optional<std::size_t> hint,
                          std::optional<std::size_t> position) {
  std::vector<std::size_t> order;
  if (hint) order.push_back(*hint);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (!hint || i != *hint) order.push_back(i);
  for (std::size_t i : order) {
    // A hint may lie past the end of the list, as happens when the random test hints into an empty
    // one.
    if (i >= list.size()) continue;
    CfRule& e = list[i];
    Rects joined = e.ranges;
    joined.insert(joined.end(), rule.ranges.begin(), rule.ranges.end());
    const Rects merged = literal_coalesce(joined);
    // Texts are written relative to each rule's own anchor, so both are moved to the anchor of the
    // joined ranges before they are compared. "A1>5" on A1:A10 and "B1>5" on B1:B10 both read
    // "A1>5" at A1 and match. The joined ranges must not be empty, as the anchor is taken without
    // a check.
    const auto a = *anchor(joined);
    const CellRect cell{a.first, a.second, a.first, a.second};
    auto x = with_ranges(e, {cell});
    auto y = with_ranges(rule, {cell});
    if (x && y && same_rule(*x, *y)) {
      // The existing rule is the one widened, so its id and priority survive. If it can't take the
      // merged ranges, the search goes on with the next rule.
      if (auto moved = with_ranges(e, merged)) {
        e = std::move(*moved);
        return i;
      }
    }
  }
  // A position equal to the size is still valid and inserts at the end; a larger one is ignored
  // and the rule is appended.
  if (position && *position <= list.size()) {
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(*position), std::move(rule));
    return *position;
  }
  list.push_back(std::move(rule));
  return list.size() - 1;
}

// Small rectangles in a small corner of the grid, so that they touch and
// overlap often.
CellRect random_rect(std::mt19937& rng, std::uint32_t span) {
  // Corners lie in 0..span and the sides are 1 to 4 cells long, so no coordinate exceeds span + 3.
  std::uniform_int_distribution<std::uint32_t> pos(0, span), len(0, 3);
  const std::uint32_t r0 = pos(rng), c0 = pos(rng);
  return {r0, c0, r0 + len(rng), c0 + len(rng)};
}

// ---- tables ---------------------------------------------------------------------------------

TEST(RuleRanges, Subtraction) {
  // The pieces are expected in a fixed order: above and below at full width, then left and right
  // within the rows of the cut. Taking B2:D4 out of A1:E5 gives rows 1 and 5 whole, then A2:A4 and
  // E2:E4.
  const struct {
    std::string_view r, cut;
    Rects want;
  } cases[] = {
      {"A1:E5", "B2:D4", Rs({"A1:E1", "A5:E5", "A2:A4", "E2:E4"})},
      {"A1:E5", "F1:G9", Rs({"A1:E5"})},
      {"A1:E5", "A1:Z99", {}},
      {"A1:E5", "C1:C5", Rs({"A1:B5", "D1:E5"})},
      {"B2:B2", "B2:B2", {}},
      {"A1:C3", "A3:C9", Rs({"A1:C2"})},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rect_subtract(R(c.r), R(c.cut)), c.want) << c.r << " - " << c.cut;
}

TEST(RuleRanges, Coalescing) {
  // Overlap alone is no reason to merge: A1:B2 and B2:C3 stay apart because their bounding box
  // would add C1 and A3. A cell can therefore lie in two rectangles of a coalesced list.
  const struct {
    Rects in, want;
  } cases[] = {
      {Rs({"A1:A2", "A3:A4"}), Rs({"A1:A4"})},
      {Rs({"C1:D1", "A1:B1"}), Rs({"A1:D1"})},
      {Rs({"A1:B2", "B2:C3"}), Rs({"A1:B2", "B2:C3"})},
      {Rs({"A1:B2", "A1:B2"}), Rs({"A1:B2"})},
      {Rs({"C1", "A5", "A1"}), Rs({"A1", "A5", "C1"})},
      {Rs({"B2:C3", "B2"}), Rs({"B2:C3"})},
      {{}, {}},
      // The three tiles of a copy of A1:A2 down from C1.
      {Rs({"C1:C2", "C3:C4", "C5:C6"}), Rs({"C1:C6"})},
  };
  for (const auto& c : cases) EXPECT_EQ(coalesce(c.in), c.want) << show(c.in);
}

TEST(RuleRanges, CoalesceMatchesTheLiteralScan) {
  // The fixed seed makes a failure repeat on the same standard library. The distributions may give
  // other numbers on another library, so the cases can differ between platforms.
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    const std::size_t n = std::uniform_int_distribution<std::size_t>(0, 40)(rng);
    // Every third round packs the rectangles into a smaller corner, where long chains of merges
    // are more likely.
    const std::uint32_t span = round % 3 == 0 ? 4 : 10;
    Rects list;
    for (std::size_t i = 0; i < n; ++i) list.push_back(random_rect(rng, span));
    ASSERT_EQ(coalesce(list), literal_coalesce(list)) << show(list);
  }
}

TEST(RuleRanges, BandSplits) {
  // Positions count from zero: the insert is at index 4, row 5, and the band 3..5 is columns D to
  // F.
  const auto down = CellShift(StructuralOp{StructuralOp::Kind::InsertRows, 4, 1}, 3, 5);  // D:F from row 5
  const auto left = CellShift(StructuralOp{StructuralOp::Kind::DeleteCols, 2, 1}, 1, 1);  // row 2 from C
  // Only cells in the band move, so a rectangle reaching across its edge can't stay one rectangle
  // after the edit. The cut follows the band along the whole rectangle, so A1:H10 gives D1:F10 and
  // not just the part from row 5. Rectangles that the edit doesn't reach, or that lie within the
  // band, come back whole.
  const struct {
    CellShift shift;
    std::string_view r;
    Rects want;
  } cases[] = {
      {down, "A1:H10", Rs({"A1:C10", "D1:F10", "G1:H10"})},
      {down, "E1:E10", Rs({"E1:E10"})},
      {down, "A1:H3", Rs({"A1:H3"})},  // wholly before the edit
      {down, "A1:B10", Rs({"A1:B10"})},  // beside the band
      {down, "D1:H10", Rs({"D1:F10", "G1:H10"})},
      {CellShift(StructuralOp{StructuralOp::Kind::InsertRows, 4, 1}), "A1:H10", Rs({"A1:H10"})},
      {left, "A1:Z3", Rs({"A1:Z1", "A2:Z2", "A3:Z3"})},
  };
  for (const auto& c : cases) EXPECT_EQ(split_at_band(c.shift, R(c.r)), c.want) << c.r;
}

TEST(RuleRanges, SortedLinesTakeTheirCells) {
  // Rows 1..3 of A:B sorted so that row 1 goes to row 3, rows 2 and 3 up.
  const std::vector<LineMove> moves{{0, 2}, {1, 0}, {2, 1}};
  EXPECT_EQ(permute_ranges(Rs({"A1:C1"}), false, 0, 1, moves), Rs({"A3:B3", "C1"}));
  // Permuted among themselves only: the same cells.
  EXPECT_EQ(permute_ranges(Rs({"A1:B3"}), false, 0, 1, moves), Rs({"A1:B3"}));
  // Columns A..C of rows 1..2 sorted: column A goes to C.
  EXPECT_EQ(permute_ranges(Rs({"A1:A5"}), true, 0, 1, moves), Rs({"C1:C2", "A3:A5"}));

  std::vector<CfRule> list{expression_rule(Rs({"A1:C1"}), "A1>0", 4), expression_rule(Rs({"A1:B3"}), "$A1>0", 5),
                           expression_rule(Rs({"D1:D3"}), "D1", 6)};
  const std::vector<CfRule> before = list;
  permute_list(list, false, 0, 1, moves);
  EXPECT_EQ(list[0].ranges, Rs({"A3:B3", "C1"}));
  EXPECT_EQ(list[0].id, 4u);
  // The anchor is the smallest row and the smallest column over all ranges, taken separately:
  // A3:B3 gives column A and C1 gives row 1. A1 is thus still the anchor though the rule no longer
  // covers it.
  EXPECT_EQ(formula_of(list[0]), "A1>0");  // the anchor stays A1
  EXPECT_EQ(list[1], before[1]);
  EXPECT_EQ(list[2], before[2]);
  permute_list(list, false, 0, 1, {});
  EXPECT_EQ(list[0].ranges, Rs({"A3:B3", "C1"}));

  // A rule on B3 alone, row 3 going to row 7: it now covers B7, its text
  // re-anchored there.
  std::vector<CfRule> one{expression_rule(Rs({"B3"}), "B3=1", 1)};
  permute_list(one, false, 0, 2, std::vector<LineMove>{{2, 6}, {6, 2}});
  EXPECT_EQ(one[0].ranges, Rs({"B7"}));
  EXPECT_EQ(formula_of(one[0]), "B7=1");
}

TEST(RuleRanges, PermuteMatchesTheLiteralCells) {
  std::mt19937 rng(11);
  for (int round = 0; round < 1500; ++round) {
    const std::size_t n = std::uniform_int_distribution<std::size_t>(1, 6)(rng);
    Rects rects;
    for (std::size_t i = 0; i < n; ++i) rects.push_back(random_rect(rng, 8));
    std::uniform_int_distribution<std::uint32_t> pos(0, 10);
    std::uint32_t lo = pos(rng), hi = pos(rng);
    if (lo > hi) std::swap(lo, hi);
    // A permutation of some lines, with now and then a repeated source.
    std::vector<std::uint32_t> lines;
    for (std::uint32_t l = 0; l < 12; ++l)
      if (rng() % 2) lines.push_back(l);
    std::vector<std::uint32_t> dest = lines;
    std::shuffle(dest.begin(), dest.end(), rng);
    std::vector<LineMove> moves;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i] != dest[i] || rng() % 3 == 0) moves.push_back({lines[i], dest[i]});
    // The extra move repeats the first source with a random target, which may also be the target
    // of another line. Both versions have to let the last move of a source win.
    if (!moves.empty() && rng() % 5 == 0) moves.push_back({moves.front().first, pos(rng)});
    const bool columns = round % 2 == 1;
    ASSERT_EQ(permute_ranges(rects, columns, lo, hi, moves), literal_permute(rects, columns, lo, hi, moves))
        << show(rects) << " columns " << columns << " band " << lo << ".." << hi;
  }
}

// A sort of many rows under a rule on whole columns: the moved cells go
// back as runs, and the rule ends on the columns it had.
TEST(RuleRanges, ALargeSortUnderWholeColumns) {
  std::vector<LineMove> moves;
  for (std::uint32_t i = 0; i < 100000; ++i) moves.push_back({i, 99999 - i});
  // Reversing the first 100000 rows maps the covered block onto itself, so the ranges must come
  // back as one rectangle. The literal version would have to merge two million single cells here,
  // so the expected result is written out instead.
  EXPECT_EQ(permute_ranges(Rs({"A1:T1048576"}), false, 0, 19, moves), Rs({"A1:T1048576"}));
  // Half the rows (the odd ones) in the rule, over three columns: the cells
  // covered are those of the moved lines' targets and the unmoved rest.
  Rects every_other;
  for (std::uint32_t r = 1; r < 60000; r += 2) every_other.push_back({r, 0, r, 2});
  std::vector<LineMove> swap_halves;
  // Adding 30001 modulo 60000 gives each row its own target and sends odd indexes to even ones: 1
  // goes to 30002 and 59999 to 30000. The band is columns 0..1, so the third column keeps its odd
  // rows.
  for (std::uint32_t r = 0; r < 60000; ++r) swap_halves.push_back({r, (r + 30001) % 60000});
  const Rects out = permute_ranges(every_other, false, 0, 1, swap_halves);
  // Cells are compared, not rectangles, so the grouping is left open. Duplicates are not removed
  // from got, so output rectangles that overlap would fail the test.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> got, want;
  for (const CellRect& r : out)
    for (std::uint32_t row = r.r0; row <= r.r1; ++row)
      for (std::uint32_t col = r.c0; col <= r.c1; ++col) got.push_back({row, col});
  for (std::uint32_t r = 1; r < 60000; r += 2) {
    want.push_back({(r + 30001) % 60000, 0});
    want.push_back({(r + 30001) % 60000, 1});
    want.push_back({r, 2});
  }
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
}

TEST(RuleRanges, GivingNewRanges) {
  CfRule r = expression_rule(Rs({"B2:B4"}), " =B2>5 ");
  // Same anchor: texts byte for byte.
  EXPECT_TRUE(set_ranges(r, Rs({"B2:C9"})));
  EXPECT_EQ(formula_of(r), " =B2>5 ");
  // Empty ranges are refused and the rule keeps what it had.
  EXPECT_FALSE(set_ranges(r, {}));
  EXPECT_EQ(r.ranges, Rs({"B2:C9"}));
  // The anchor of D5:D6 and C8 is C5: texts move one row... three rows and
  // one column, relative parts only.
  EXPECT_TRUE(set_ranges(r, Rs({"D5:D6", "C8"})));
  // Moving the anchor from B2 to C5 rewrites the text, and the rewritten form loses the leading
  // "=" and the spaces that an unchanged anchor preserved.
  EXPECT_EQ(formula_of(r), "C5>5");
  // A rule without ranges has no anchor to move its text from, so it can't be given new ones.
  EXPECT_FALSE(with_ranges(expression_rule({}, "A1"), Rs({"A1"})));

  // Cutting a validation's whole range out leaves it as it was.
  DataValidation v;
  v.ranges = Rs({"A1:C3"});
  v.kind = ValidationKind(validation_kind::Custom{"A1>0"});
  bool changed = false;
  // The return value tells whether any cell is left and the flag whether the cut touched the rule.
  // The caller has to drop the rule on false, which remove_area does for a list.
  EXPECT_FALSE(subtract_ranges(v, R("A1:C3"), changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(v.ranges, Rs({"A1:C3"}));
  std::vector<DataValidation> list{v};
  changed = false;
  remove_area(list, R("A1:Z9"), changed);
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(changed);

  // Clipping: B2:D4 and F1 against C3:F9 gives C3:D4 and F1 is outside.
  std::vector<CfRule> rules{expression_rule(Rs({"B2:D4", "F1"}), "B2>0"), expression_rule(Rs({"A9"}), "1")};
  // Each part pairs the index of its rule with a clipped copy. The rule on A9 has no cell inside
  // the area and gives no part.
  const auto parts = parts_in(rules, R("C3:F9"));
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].first, 0u);
  EXPECT_EQ(parts[0].second.ranges, Rs({"C3:D4"}));
  // The rule's anchor is B1 (F1 gives the first row): C3 lies two rows down
  // and one column right of it.
  EXPECT_EQ(formula_of(parts[0].second), "C4>0");
}

TEST(RuleRanges, PlacingMergesEquivalentRules) {
  std::vector<CfRule> list{expression_rule(Rs({"Z1"}), "1", 3), expression_rule(Rs({"A1:A10"}), "A1>5", 7)};
  list[1].priority = 2;
  // The merge takes precedence over the requested position 0, and the index returned is that of
  // the widened rule.
  EXPECT_EQ(place(list, expression_rule(Rs({"B1:B10"}), "B1>5", 9), std::nullopt, 0), 1u);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].ranges, Rs({"A1:B10"}));
  EXPECT_EQ(list[1].id, 7u);
  EXPECT_EQ(list[1].priority, 2u);
  EXPECT_EQ(formula_of(list[1]), "A1>5");
  // Another formula: inserted where asked, or appended.
  EXPECT_EQ(place(list, expression_rule(Rs({"C1"}), "C1>6"), std::nullopt, 1), 1u);
  EXPECT_EQ(place(list, expression_rule(Rs({"D1"}), "D1>7"), std::nullopt, 9), 3u);
  EXPECT_EQ(place(list, expression_rule(Rs({"E1"}), "E1>8"), std::nullopt, std::nullopt), 4u);
  // Another format: not merged.
  CfRule bold = expression_rule(Rs({"C2"}), "C2>6");
  // Moved to C1, the text "C2>6" equals that of the rule already there, so the format alone keeps
  // the two apart.
  bold.dxf = DxfStyle{};
  bold.dxf->bold = true;
  EXPECT_EQ(place(list, bold, std::nullopt, std::nullopt), 5u);
}

TEST(RuleRanges, PlaceMatchesTheLiteralSteps) {
  std::mt19937 rng(5);
  // With anchors that vary, different texts can mean the same rule, as "A1>5" at A1 and "B2>5" at
  // B2 do, while equal texts can differ. The absolute parts and the constant "1" don't follow the
  // anchor.
  const std::string_view formulas[] = {"A1>5", "$A$1>5", "B2>5", "A$1=1", "1"};
  for (int round = 0; round < 600; ++round) {
    auto random_rule = [&] {
      Rects rs;
      const std::size_t n = 1 + rng() % 3;
      for (std::size_t i = 0; i < n; ++i) rs.push_back(random_rect(rng, 6));
      CfRule r = expression_rule(std::move(rs), std::string(formulas[rng() % std::size(formulas)]),
                                 static_cast<std::uint32_t>(rng() % 5));
      r.stop_if_true = rng() % 4 == 0;
      return r;
    };
    // Both lists grow through the same eight steps, so later rules meet ranges that earlier merges
    // produced, and a difference shows at the step where it arises.
    std::vector<CfRule> fast, literal;
    for (int step = 0; step < 8; ++step) {
      CfRule r = random_rule();
      std::optional<std::size_t> hint, pos;
      if (rng() % 2) hint = rng() % 6;
      if (rng() % 2) pos = rng() % 6;
      const std::size_t a = place(fast, r, hint, pos);
      const std::size_t b = literal_place(literal, r, hint, pos);
      ASSERT_EQ(a, b);
      ASSERT_EQ(fast, literal);
    }
  }
}

TEST(RuleRanges, FinishingNumbersIdsAndPriorities) {
  // The first holder of an id keeps it; zeros and later duplicates get new ones in list order,
  // counting up from the largest. In {0, 5, 5, 2} the 0 becomes 6 and the second 5 becomes 7.
  // Priorities are simply the place in the list, from 1.
  const struct {
    std::vector<std::uint32_t> ids, want;
  } cases[] = {
      {{}, {}},
      {{0, 5, 5, 2}, {6, 5, 7, 2}},
      {{0, 0}, {1, 2}},
      // Past the largest id the smallest unused ones are taken.
      {{4294967295u, 0, 2, 0, 4294967295u}, {4294967295u, 1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    std::vector<CfRule> list;
    for (std::uint32_t id : c.ids) list.push_back(expression_rule(Rs({"A1"}), "1", id));
    finish(list);
    std::vector<std::uint32_t> ids, priorities, want_priorities;
    for (std::size_t i = 0; i < list.size(); ++i) {
      ids.push_back(list[i].id);
      priorities.push_back(list[i].priority);
      want_priorities.push_back(static_cast<std::uint32_t>(i + 1));
    }
    EXPECT_EQ(ids, c.want);
    EXPECT_EQ(priorities, want_priorities);
  }
}

TEST(RuleRanges, ShiftingARule) {
  using K = StructuralOp::Kind;
  // An absolute reference moves because its cell moved, a relative one because it follows the
  // rule's anchor. Deleting row 2 under B2:B10 leaves the anchor at B2 and the text as it was,
  // while inserting two rows there moves both to B4.
  const struct {
    CellShift shift;
    Rects ranges;
    std::string formula;
    std::optional<Rects> want;  // none: no cell left
    std::string want_formula;
  } cases[] = {
      {CellShift(StructuralOp{K::DeleteRows, 1, 1}), Rs({"B2:B10"}), "B2>5", Rs({"B2:B9"}), "B2>5"},
      {CellShift(StructuralOp{K::InsertRows, 1, 2}), Rs({"B2:B10"}), "B2>5", Rs({"B4:B12"}), "B4>5"},
      {CellShift(StructuralOp{K::DeleteRows, 2, 2}), Rs({"A3:A4"}), "A3", std::nullopt, "A3"},
      {CellShift(StructuralOp{K::DeleteRows, 2, 2}), Rs({"A2:A6"}), "A2", Rs({"A2:A4"}), "A2"},
      {CellShift(StructuralOp{K::InsertRows, 4, 1}, 3, 5), Rs({"A1:H10"}), "A1>0",
       Rs({"A1:C10", "D1:F11", "G1:H10"}), "A1>0"},
      {CellShift(StructuralOp{K::DeleteRows, 2, 2}, 3, 5), Rs({"A1:H10"}), "A1", Rs({"A1:C10", "D1:F8", "G1:H10"}),
       "A1"},
      {CellShift(StructuralOp{K::DeleteRows, 2, 2}, 3, 5), Rs({"E3:E4"}), "E3", std::nullopt, "E3"},
      {CellShift(StructuralOp{K::DeleteRows, 2, 2}, 3, 5), Rs({"E2:E5"}), "E2", Rs({"E2:E3"}), "E2"},
      // Pushed past the last row: gone, or cut at it.
      {CellShift(StructuralOp{K::InsertRows, 0, 10}), Rs({"A1048570"}), "1", std::nullopt, "1"},
      {CellShift(StructuralOp{K::InsertRows, 0, 10}), Rs({"A1048560:A1048570"}), "1", Rs({"A1048570:A1048576"}),
       "1"},
      {CellShift(StructuralOp{K::InsertCols, 0, 1}), Rs({"A1:A3"}), "A1+$A$1", Rs({"B1:B3"}), "B1+$B$1"},
  };
  for (const auto& c : cases) {
    CfRule r = expression_rule(c.ranges, c.formula);
    const bool kept = shift_rule(r, c.shift, true, "Sheet1", "Sheet1");
    EXPECT_EQ(kept, c.want.has_value()) << show(c.ranges);
    // When no cell is left, shift_rule returns false and leaves ranges and formula untouched, so
    // the original ranges are expected.
    EXPECT_EQ(r.ranges, c.want.value_or(c.ranges)) << show(c.ranges);
    EXPECT_EQ(formula_of(r), c.want_formula) << show(c.ranges);
  }
  // Another sheet: the ranges stay, references into the edited sheet move.
  CfRule other = expression_rule(Rs({"A1:A3"}), "Data!A5>A5");
  // Inserting a row at index 1 of Data turns Data!A5 into Data!A6. The plain A5 means the rule's
  // own sheet, Sheet2, and stays.
  EXPECT_TRUE(shift_rule(other, CellShift(StructuralOp{K::InsertRows, 1, 1}), false, "Sheet2", "Data"));
  EXPECT_EQ(other.ranges, Rs({"A1:A3"}));
  EXPECT_EQ(formula_of(other), "Data!A6>A5");
}

}  // namespace
}  // namespace model_sheet::rules
