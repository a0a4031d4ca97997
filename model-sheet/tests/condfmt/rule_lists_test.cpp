// The sheet's rule lists: ids, priorities and their errors, whole-list
// replacement, validations that win their cells, rules that follow pastes,
// sorts and row edits, and a random run of operations that must keep the
// lists' invariants (and leave them untouched on every refusal).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

#include "model_sheet/condfmt/rule_ranges.h"
#include "model_sheet/sortfilter/sort.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

using engine_formula::CellRect;
using engine_formula::RangeRef;
using engine_formula::SheetId;

// The id of the sheet a new Workbook already has, so tests use it without adding one; a second
// sheet's id is read from sheets()[1]. Rectangles in these tests are row, column, row, column,
// counted from zero with both ends included: {1, 1, 2, 2} is B2:C3.
constexpr SheetId kSheet{0};

// Builds an expression rule. Id 0 asks the workbook for a fresh id; priority 0 puts an added rule
// first and lets an updated one keep its place. Mind the order of the last two arguments: a single
// number after the formula sets the id, not the priority. Relative references in the formula are
// read from the top-left cell of the ranges.
CfRule rule(std::vector<CellRect> ranges, std::string formula, std::uint32_t id = 0, std::uint32_t priority = 0) {
  CfRule r;
  r.id = id;
  r.priority = priority;
  r.ranges = std::move(ranges);
  r.kind = CfKind(cf_kind::Expression{std::move(formula)});
  return r;
}

DataValidation validation(std::vector<CellRect> ranges, std::string formula = "TRUE") {
  DataValidation v;
  v.ranges = std::move(ranges);
  v.kind = ValidationKind(validation_kind::Custom{std::move(formula)});
  return v;
}

// Throws std::bad_variant_access for a kind other than Expression, so use it only on rules built
// by rule().
std::string formula_of(const CfRule& r) { return std::get<cf_kind::Expression>(r.kind).formula; }

std::vector<std::uint32_t> ids_of(std::span<const CfRule> list) {
  std::vector<std::uint32_t> out;
  for (const CfRule& r : list) out.push_back(r.id);
  return out;
}

// Priorities 1..n, ids non-zero and unique, no cell in two validations.
::testing::AssertionResult lists_hold(const Workbook& wb, SheetId sheet) {
  // An unknown sheet gives empty lists and so passes, which lets the random run check all its
  // sheet ids alike.
  const auto cf = wb.cf_rules(sheet);
  std::set<std::uint32_t> ids;
  for (std::size_t i = 0; i < cf.size(); ++i) {
    if (cf[i].priority != i + 1) return ::testing::AssertionFailure() << "priority " << cf[i].priority << " at " << i;
    if (cf[i].id == 0 || !ids.insert(cf[i].id).second)
      return ::testing::AssertionFailure() << "id " << cf[i].id << " at " << i;
  }
  const auto dv = wb.validations(sheet);
  // Each pair of validations is compared once, with j starting after i, so overlap among the
  // ranges of a single validation is not reported.
  for (std::size_t i = 0; i < dv.size(); ++i)
    for (std::size_t j = i + 1; j < dv.size(); ++j)
      for (const CellRect& a : dv[i].ranges)
        for (const CellRect& b : dv[j].ranges)
          if (a.intersects(b)) return ::testing::AssertionFailure() << "validations " << i << " and " << j << " share cells";
  return ::testing::AssertionSuccess();
}

// Id 0 becomes one more than the largest in the list: after 9 come 10 and 11. A priority only asks
// for a place, and the list is then numbered again from 1: asking for 9 in a list of one rule puts
// the new rule second, and asking for 3 puts id 11 right after ids 10 and 3.
TEST(RuleLists, AddingNumbersIdsAndPlacesByPriority) {
  Workbook wb;
  ASSERT_EQ(wb.add_cf_rule(kSheet, rule({{0, 0, 0, 0}}, "1")), 1u);
  ASSERT_EQ(wb.add_cf_rule(kSheet, rule({{0, 0, 0, 0}}, "2", 9, 9)), 9u);
  ASSERT_EQ(wb.add_cf_rule(kSheet, rule({{0, 0, 0, 0}}, "3", 3, 1)), 3u);
  EXPECT_EQ(ids_of(wb.cf_rules(kSheet)), (std::vector<std::uint32_t>{3, 1, 9}));
  ASSERT_EQ(wb.add_cf_rule(kSheet, rule({{0, 0, 0, 0}}, "4", 0, 0)), 10u);  // priority 0: first
  ASSERT_EQ(wb.add_cf_rule(kSheet, rule({{0, 0, 0, 0}}, "5", 0, 3)), 11u);  // lands at position 3
  EXPECT_EQ(ids_of(wb.cf_rules(kSheet)), (std::vector<std::uint32_t>{10, 3, 11, 1, 9}));
  EXPECT_TRUE(lists_hold(wb, kSheet));

  const auto before = std::vector<CfRule>(wb.cf_rules(kSheet).begin(), wb.cf_rules(kSheet).end());
  const auto dup = wb.add_cf_rule(kSheet, rule({{0, 0, 0, 0}}, "6", 3));
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error().code(), "invalid_rule");
  EXPECT_EQ(dup.error().to_string(), "invalid rule: duplicate rule id 3");
  EXPECT_TRUE(std::ranges::equal(wb.cf_rules(kSheet), before));
  // The rule's check comes before the sheet's.
  const auto no_ranges = wb.add_cf_rule(SheetId{7}, rule({}, "1"));
  ASSERT_FALSE(no_ranges);
  EXPECT_EQ(no_ranges.error().code(), "invalid_rule");
  EXPECT_EQ(wb.add_cf_rule(SheetId{7}, rule({{0, 0, 0, 0}}, "1")).error().code(), "unknown_sheet");
  EXPECT_TRUE(wb.cf_rules(SheetId{7}).empty());
  EXPECT_TRUE(wb.validations(SheetId{99}).empty());
}

// 4294967295 is the largest 32-bit number, so there is no id after it and the smallest free one is
// used instead: 2 while 1 is taken. In the whole-list call the two rules with id 0 get 1 and then
// 3, because 2 is given to the rule between them.
TEST(RuleLists, NewIdsPastTheLargest) {
  Workbook wb;
  ASSERT_TRUE(wb.add_cf_rule(kSheet, rule({{0, 0, 0, 0}}, "1", 4294967295u)));
  ASSERT_TRUE(wb.add_cf_rule(kSheet, rule({{0, 0, 0, 0}}, "1", 1)));
  EXPECT_EQ(wb.add_cf_rule(kSheet, rule({{0, 0, 0, 0}}, "1")), 2u);
  ASSERT_TRUE(wb.set_cf_rules(kSheet, {rule({{0, 0, 0, 0}}, "1", 4294967295u), rule({{0, 0, 0, 0}}, "1"),
                                       rule({{0, 0, 0, 0}}, "1", 2), rule({{0, 0, 0, 0}}, "1")}));
  EXPECT_EQ(ids_of(wb.cf_rules(kSheet)), (std::vector<std::uint32_t>{4294967295u, 1, 2, 3}));
}

TEST(RuleLists, UpdateRemoveAndMove) {
  Workbook wb;
  // Priority 99 is past the end, so each rule is appended and the starting order is 1, 2, 3.
  for (std::uint32_t id : {1, 2, 3}) ASSERT_TRUE(wb.add_cf_rule(kSheet, rule({{0, 0, 0, 0}}, "1", id, 99)));
  // Update: priority 0 keeps the place, 1 moves it up; the old rule comes back.
  auto old = wb.update_cf_rule(kSheet, rule({{1, 1, 1, 1}}, "2", 2, 0));
  ASSERT_TRUE(old);
  EXPECT_EQ(old->priority, 2u);
  EXPECT_EQ(formula_of(*old), "1");
  EXPECT_EQ(ids_of(wb.cf_rules(kSheet)), (std::vector<std::uint32_t>{1, 2, 3}));
  ASSERT_TRUE(wb.update_cf_rule(kSheet, rule({{1, 1, 1, 1}}, "2", 3, 1)));
  EXPECT_EQ(ids_of(wb.cf_rules(kSheet)), (std::vector<std::uint32_t>{3, 1, 2}));
  // Move the first to priority 3 and back.
  EXPECT_EQ(wb.move_cf_rule(kSheet, 3, 3), 1u);
  EXPECT_EQ(ids_of(wb.cf_rules(kSheet)), (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(wb.move_cf_rule(kSheet, 3, 1), 3u);
  EXPECT_EQ(ids_of(wb.cf_rules(kSheet)), (std::vector<std::uint32_t>{3, 1, 2}));
  // Remove the second: it comes back with priority 2, the third becomes 2.
  auto removed = wb.remove_cf_rule(kSheet, 1);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->priority, 2u);
  EXPECT_EQ(wb.cf_rules(kSheet)[1].priority, 2u);
  EXPECT_TRUE(lists_hold(wb, kSheet));
  // Unknown ids, even on an unknown sheet and before the rule's check.
  for (const auto& e : {wb.update_cf_rule(kSheet, rule({}, "((", 42)).error(), wb.remove_cf_rule(kSheet, 42).error(),
                        wb.move_cf_rule(SheetId{5}, 42, 1).error()}) {
    EXPECT_EQ(e.code(), "unknown_rule");
    EXPECT_EQ(e.to_string(), "unknown rule 42");
  }
}

TEST(RuleLists, ReplacingTheLists) {
  Workbook wb;
  CfRule a = rule({{0, 0, 0, 0}}, "A", 0, 2), b = rule({{0, 0, 0, 0}}, "B", 0, 1), c = rule({{0, 0, 0, 0}}, "C", 7, 2);
  ASSERT_TRUE(wb.set_cf_rules(kSheet, {a, b, c}));
  const auto cf = wb.cf_rules(kSheet);
  ASSERT_EQ(cf.size(), 3u);
  // Sorting by priority keeps the given order among equals: B asked for 1, A and C both for 2,
  // hence BAC.
  EXPECT_EQ(formula_of(cf[0]) + formula_of(cf[1]) + formula_of(cf[2]), "BAC");
  // Fresh ids follow the sorted order and go past 7, the largest one given: B gets 8 and A gets 9,
  // though A came first in the call.
  EXPECT_EQ(ids_of(cf), (std::vector<std::uint32_t>{8, 9, 7}));
  EXPECT_TRUE(lists_hold(wb, kSheet));
  const auto dup = wb.set_cf_rules(kSheet, {rule({{0, 0, 0, 0}}, "1", 4), rule({{0, 0, 0, 0}}, "1", 4)});
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error().to_string(), "invalid rule: duplicate rule id 4");
  EXPECT_EQ(wb.cf_rules(kSheet).size(), 3u);
  ASSERT_TRUE(wb.set_cf_rules(kSheet, {}));
  EXPECT_TRUE(wb.cf_rules(kSheet).empty());

  // A on A1:B2 then B on B2:C3: A loses B2, B stays whole, in that order.
  ASSERT_TRUE(wb.set_validations(kSheet, {validation({{0, 0, 1, 1}}, "1"), validation({{1, 1, 2, 2}}, "2")}));
  const auto dv = wb.validations(kSheet);
  ASSERT_EQ(dv.size(), 2u);
  EXPECT_EQ(dv[0].ranges, (std::vector<CellRect>{{0, 0, 0, 1}, {1, 0, 1, 0}}));
  EXPECT_EQ(dv[1].ranges, (std::vector<CellRect>{{1, 1, 2, 2}}));
  // A refusal in the middle keeps the old list.
  EXPECT_FALSE(wb.set_validations(kSheet, {validation({{5, 5, 5, 5}}), validation({{0, 0, 0, 0}}, "((")}));
  EXPECT_EQ(wb.validations(kSheet).size(), 2u);
  // Here the sheet is checked before the validations, the reverse of add_cf_rule, so the empty
  // ranges and the broken formula go unreported.
  EXPECT_EQ(wb.set_validations(SheetId{3}, {validation({}, "((")}).error().code(), "unknown_sheet");
}

TEST(RuleLists, TheLaterValidationWins) {
  Workbook wb;
  ASSERT_TRUE(wb.set_validation(kSheet, validation({{0, 0, 3, 3}}, "1")));  // A1:D4
  ASSERT_TRUE(wb.set_validation(kSheet, validation({{1, 1, 2, 2}}, "2")));  // B2:C3
  auto dv = wb.validations(kSheet);
  ASSERT_EQ(dv.size(), 2u);
  // The cut leaves a frame in a fixed order: the rows above, the rows below, then the left and
  // right pieces of the rows between. Here that is A1:D1, A4:D4, A2:A3 and D2:D3.
  EXPECT_EQ(dv[0].ranges, (std::vector<CellRect>{{0, 0, 0, 3}, {3, 0, 3, 3}, {1, 0, 2, 0}, {1, 3, 2, 3}}));
  ASSERT_EQ(wb.validations_in(RangeRef(kSheet, 1, 1, 1, 1)).size(), 1u);
  EXPECT_EQ(wb.validations_in(RangeRef(kSheet, 1, 1, 1, 1))[0].first, 1u);
  EXPECT_EQ(wb.validations_in(RangeRef(kSheet, 0, 0, 9, 9)).size(), 2u);
  ASSERT_TRUE(wb.set_validation(kSheet, validation({{0, 0, 4, 4}}, "3")));
  // A1:E5 covers every cell the two older validations held, and a validation left without cells is
  // dropped.
  ASSERT_EQ(wb.validations(kSheet).size(), 1u);
  EXPECT_EQ(wb.remove_validation(RangeRef(kSheet, 9, 9, 9, 9)), false);
  EXPECT_EQ(wb.remove_validation(RangeRef(kSheet, 0, 0, 9, 9)), true);
  EXPECT_TRUE(wb.validations(kSheet).empty());
}

TEST(RuleLists, ClearingFormatsFromAnArea) {
  Workbook wb;
  ASSERT_TRUE(wb.add_cf_rule(kSheet, rule({{0, 0, 9, 0}}, "A1>0", 5)));
  ASSERT_TRUE(wb.add_cf_rule(kSheet, rule({{0, 1, 0, 1}}, "1", 6)));
  EXPECT_EQ(wb.clear_cf(RangeRef(kSheet, 9, 9, 9, 9)), false);
  // Clearing A1:B5 takes the only cell of rule 6, which is dropped, and the top five rows of rule
  // 5. The top-left cell of rule 5 moves from A1 to A6, so its text becomes A6>0; without that
  // shift A6 would be judged by the value in A1.
  EXPECT_EQ(wb.clear_cf(RangeRef(kSheet, 0, 0, 4, 1)), true);
  const auto cf = wb.cf_rules(kSheet);
  ASSERT_EQ(cf.size(), 1u);
  EXPECT_EQ(cf[0].id, 5u);
  EXPECT_EQ(cf[0].ranges, (std::vector<CellRect>{{5, 0, 9, 0}}));
  EXPECT_EQ(formula_of(cf[0]), "A6>0");
  EXPECT_TRUE(lists_hold(wb, kSheet));
}

TEST(RuleLists, CopiesMergeTheirTiles) {
  Workbook wb;
  ASSERT_TRUE(wb.add_sheet("Two"));
  const SheetId two = wb.sheets()[1].first;
  ASSERT_TRUE(wb.add_cf_rule(kSheet, rule({{0, 0, 1, 0}}, "A1>$A$1", 1)));  // A1:A2
  ASSERT_TRUE(wb.add_cf_rule(two, rule({{0, 2, 0, 2}}, "1", 2)));           // C1: cut by the paste
  ASSERT_TRUE(wb.add_cf_rule(two, rule({{0, 9, 0, 9}}, "1", 3, 9)));        // J1: stays
  // Three tiles of two rows, C1:C2, C3:C4 and C5:C6, end as the single range C1:C6. The pasted
  // area is also cut from the rules already there, so rule 2 loses its only cell and goes. Seen
  // from C1, the relative A1 becomes C1 while $A$1 stays.
  ASSERT_TRUE(wb.copy_rules(RangeRef(kSheet, 0, 0, 1, 0), two, 0, 2, 3, 1, true, true));
  const auto cf = wb.cf_rules(two);
  ASSERT_EQ(cf.size(), 2u);
  EXPECT_EQ(cf[0].ranges, (std::vector<CellRect>{{0, 2, 5, 2}}));  // C1:C6, on top
  EXPECT_EQ(formula_of(cf[0]), "C1>$A$1");
  EXPECT_EQ(cf[0].id, 4u);
  EXPECT_EQ(cf[1].id, 3u);
  EXPECT_TRUE(lists_hold(wb, two));
  // On the source's own sheet the copy joins the rule it came from.
  ASSERT_TRUE(wb.copy_rules(RangeRef(kSheet, 0, 0, 1, 0), kSheet, 0, 2, 3, 1, true, true));
  ASSERT_EQ(wb.cf_rules(kSheet).size(), 1u);
  // The copy has the same meaning relative to its own cells, so its range is added to the source
  // rule. Ranges that do not touch stay separate.
  EXPECT_EQ(wb.cf_rules(kSheet)[0].ranges, (std::vector<CellRect>{{0, 0, 1, 0}, {0, 2, 5, 2}}));

  // Repeated 4294967295 times down a one-row source: the tiles stop at the
  // grid's end, and since the text "1" reads the same from every cell they
  // join J1's rule, which now also covers the rest of column L.
  ASSERT_TRUE(wb.copy_rules(RangeRef(two, 0, 9, 0, 9), two, 10, 11, 4294967295u, 1, true, false));
  ASSERT_EQ(wb.cf_rules(two).size(), 2u);
  EXPECT_EQ(wb.cf_rules(two)[1].ranges, (std::vector<CellRect>{{0, 9, 0, 9}, {10, 11, 1048575, 11}}));
  // A block landing on the last row keeps only the ranges that fit (and,
  // its text being relative, joins the rule it came from).
  ASSERT_TRUE(wb.add_cf_rule(kSheet, rule({{20, 20, 20, 20}, {22, 20, 22, 20}}, "U21>0", 50)));
  ASSERT_TRUE(wb.copy_rules(RangeRef(kSheet, 20, 20, 22, 20), kSheet, 1048574, 21, 1, 1, true, false));
  // U21 lands on V1048575, but U23 would need row index 1048576, one past the end, and is dropped.
  // The rule stands at index 0 because 50 is its id and its priority was left at 0.
  EXPECT_EQ(wb.cf_rules(kSheet)[0].ranges,
            (std::vector<CellRect>{{20, 20, 20, 20}, {22, 20, 22, 20}, {1048574, 21, 1048574, 21}}));
  EXPECT_EQ(formula_of(wb.cf_rules(kSheet)[0]), "U21>0");
  // Neither kind: nothing changes, but the destination is still checked.
  EXPECT_EQ(wb.copy_rules(RangeRef(kSheet, 0, 0, 0, 0), SheetId{9}, 0, 0, 1, 1, false, false).error().code(),
            "unknown_sheet");
}

// The paste of formats as the steps say: parts, the area cut, each tile
// translated, re-anchored and placed, then finished.
std::vector<CfRule> literal_copy(std::vector<CfRule> dest, const std::vector<CfRule>& source, const CellRect& from,
                                 std::uint32_t row, std::uint32_t col, std::uint32_t down, std::uint32_t across) {
  // 64 bits, because rows times repeats can pass 32 bits: 3 rows pasted 4294967295 times already
  // do.
  const std::uint64_t h = from.r1 - from.r0 + 1, w = from.c1 - from.c0 + 1;
  // A repeat count of 0 gives one tile, just as 1 does.
  const std::uint64_t rd = std::max<std::uint32_t>(down, 1), ra = std::max<std::uint32_t>(across, 1);
  const auto parts = rules::parts_in(source, from);
  bool changed = false;
  // The area is cut once, before the first tile is placed, and clipped to the grid: 2 rows pasted
  // 3 times from row 1048574 would reach 1048579, so the cut ends at 1048575.
  rules::remove_area(dest,
                     CellRect{row, col, static_cast<std::uint32_t>(std::min<std::uint64_t>(row + h * rd - 1, 1048575)),
                              static_cast<std::uint32_t>(std::min<std::uint64_t>(col + w * ra - 1, 16383))},
                     changed);
  // p is where the next new tile goes. It starts at the top and moves down only when place answers
  // p; a tile that joined a rule elsewhere leaves it alone. So new rules stand above the old ones
  // in the order of the tiles.
  std::size_t p = 0;
  for (std::uint64_t i = 0; i < rd; ++i)
    for (std::uint64_t j = 0; j < ra; ++j)
      for (const auto& [index, part] : parts) {
        // Signed, because a paste above or left of the source gives a negative shift. With a
        // source that starts at row 0 and is two rows high, pasted at row 3, the tile with i = 2
        // is shifted by 3 + 2 * 2 = 7.
        const std::int64_t dr = std::int64_t{row} - from.r0 + static_cast<std::int64_t>(i * h);
        const std::int64_t dc = std::int64_t{col} - from.c0 + static_cast<std::int64_t>(j * w);
        std::vector<CellRect> moved;
        for (const CellRect& r : part.ranges) {
          // A rectangle that does not fit whole is dropped, not clipped, unlike the cut area
          // above.
          if (r.r0 + dr < 0 || r.c0 + dc < 0 || r.r1 + dr > 1048575 || r.c1 + dc > 16383) continue;
          moved.push_back({static_cast<std::uint32_t>(r.r0 + dr), static_cast<std::uint32_t>(r.c0 + dc),
                           static_cast<std::uint32_t>(r.r1 + dr), static_cast<std::uint32_t>(r.c1 + dc)});
        }
        auto tile = rules::with_ranges(part, moved);
        if (!tile) continue;
        // Zeros mark the tile as a new rule, as they do for add_cf_rule; the source's id must not
        // turn up twice in one list.
        tile->id = 0;
        tile->priority = 0;
        if (rules::place(dest, std::move(*tile), std::nullopt, p) == p) ++p;
      }
  rules::finish(dest);
  return dest;
}

// Checks copy_rules against literal_copy, which places the tiles one by one. Both must give equal
// rules in the same order, so any shortcut inside copy_rules may not change the result.
TEST(RuleLists, CopiesMatchTheLiteralSteps) {
  std::mt19937 rng(17);
  const char* formulas[] = {"A1>0",      "$A$1",      "A$1+$A1",     "SUM(A1:B2)", "SUM(A$1:$B2)",
                            "COUNT(B:B)", "SUM($1:2)", "A1048576=1", "XFD1=0",     "1"};
  // The last three corners lie at or next to the last row, 1048575, or the last column, 16383, so
  // tiles can run off the grid there; the first two stay near the source.
  const std::uint32_t corners[][2] = {{0, 0}, {3, 2}, {1048570, 16380}, {1048575, 16383}, {5, 16382}};
  for (int round = 0; round < 300; ++round) {
    Workbook wb;
    ASSERT_TRUE(wb.add_sheet("Two"));
    const SheetId two = wb.sheets()[1].first;
    std::vector<CfRule> source, dest;
    for (int k = 0; k < 4; ++k) {
      const std::uint32_t r0 = rng() % 4, c0 = rng() % 4;
      source.push_back(rule({{r0, c0, r0 + rng() % 2, c0 + rng() % 2}}, formulas[rng() % std::size(formulas)]));
      if (rng() % 3 == 0) source.back().stop_if_true = true;
      const auto* at = corners[rng() % std::size(corners)];
      dest.push_back(rule({{at[0], at[1], at[0], at[1]}}, formulas[rng() % std::size(formulas)]));
    }
    ASSERT_TRUE(wb.set_cf_rules(kSheet, source));
    const SheetId target = rng() % 2 ? kSheet : two;
    if (target == two) {
      ASSERT_TRUE(wb.set_cf_rules(two, dest));
    }
    // Both copies are read from the workbook, not from the vectors built above, because the
    // workbook has given the rules their ids and priorities. They must be taken before copy_rules
    // changes the lists.
    const std::vector<CfRule> before(wb.cf_rules(target).begin(), wb.cf_rules(target).end());
    const std::vector<CfRule> src(wb.cf_rules(kSheet).begin(), wb.cf_rules(kSheet).end());
    const CellRect from{0, 0, rng() % 3, rng() % 3};
    const auto* at = corners[rng() % std::size(corners)];
    // The draw is capped at the corner's own row, so the unsigned subtraction stops at 0 and
    // cannot wrap: row 0 with a draw of 2 gives 0, row 1048575 gives 1048573.
    const std::uint32_t row = at[0] - std::min<std::uint32_t>(at[0], rng() % 3);
    const std::uint32_t col = at[1] - std::min<std::uint32_t>(at[1], rng() % 3);
    const std::uint32_t down = rng() % 4, across = rng() % 4;
    ASSERT_TRUE(wb.copy_rules(RangeRef(kSheet, from.r0, from.c0, from.r1, from.c1), target, row, col, down, across,
                              true, false));
    const auto want = literal_copy(before, src, from, row, col, down, across);
    ASSERT_TRUE(std::ranges::equal(wb.cf_rules(target), want)) << "round " << round;
  }
}

TEST(RuleLists, MovesWithinAndAcrossSheets) {
  Workbook wb;
  ASSERT_TRUE(wb.add_sheet("Two"));
  const SheetId two = wb.sheets()[1].first;
  CfRule dup;
  dup.ranges = {{0, 0, 9, 0}};
  dup.kind = CfKind(cf_kind::DuplicateValues{});
  dup.id = 7;
  ASSERT_TRUE(wb.add_cf_rule(kSheet, dup));
  // Part of a rule without formulas moved within the sheet rejoins it.
  ASSERT_TRUE(wb.move_rules(RangeRef(kSheet, 0, 0, 1, 0), kSheet, 0, 3));
  auto cf = wb.cf_rules(kSheet);
  ASSERT_EQ(cf.size(), 1u);
  // The id is still 7: the rule lost A1:A2 and took the moved piece back as D1:D2, and no second
  // rule was made.
  EXPECT_EQ(cf[0].id, 7u);
  EXPECT_EQ(cf[0].ranges, (std::vector<CellRect>{{2, 0, 9, 0}, {0, 3, 1, 3}}));
  // Two rules to another sheet: above its own, in reverse order, fresh ids.
  ASSERT_TRUE(wb.add_cf_rule(two, rule({{0, 0, 0, 0}}, "1", 1)));
  ASSERT_TRUE(wb.set_cf_rules(kSheet, {rule({{5, 5, 5, 5}}, "A", 1, 1), rule({{5, 6, 5, 6}}, "B", 2, 2)}));
  ASSERT_TRUE(wb.move_rules(RangeRef(kSheet, 5, 5, 5, 6), two, 0, 1));
  EXPECT_TRUE(wb.cf_rules(kSheet).empty());
  cf = wb.cf_rules(two);
  ASSERT_EQ(cf.size(), 3u);
  EXPECT_EQ(formula_of(cf[0]) + formula_of(cf[1]) + formula_of(cf[2]), "BA1");
  EXPECT_TRUE(lists_hold(wb, two));
  // Validations across: appended, the destination's cells cut.
  ASSERT_TRUE(wb.set_validation(two, validation({{3, 0, 3, 5}})));
  ASSERT_TRUE(wb.set_validation(kSheet, validation({{3, 3, 3, 3}}, "2")));
  ASSERT_TRUE(wb.move_rules(RangeRef(kSheet, 3, 3, 3, 3), two, 3, 2));
  const auto dv = wb.validations(two);
  ASSERT_EQ(dv.size(), 2u);
  // D4 lands on C4, so A4:F4 loses C4 and splits into A4:B4 and D4:F4.
  EXPECT_EQ(dv[0].ranges, (std::vector<CellRect>{{3, 0, 3, 1}, {3, 3, 3, 5}}));
  EXPECT_EQ(dv[1].ranges, (std::vector<CellRect>{{3, 2, 3, 2}}));
  EXPECT_TRUE(lists_hold(wb, two));
  // Past the last row: refused before anything moves.
  EXPECT_EQ(wb.move_rules(RangeRef(two, 0, 0, 1, 0), two, 1048575, 0).error().code(), "invalid_range");
  // Unlike a copy, which drops the ranges that do not fit, a move is refused as a whole, so the
  // three rules are still there.
  EXPECT_EQ(wb.cf_rules(two).size(), 3u);
}

TEST(RuleLists, RulesFollowRowEditsAndSorts) {
  Workbook wb;
  ASSERT_TRUE(wb.add_sheet("Two"));
  const SheetId two = wb.sheets()[1].first;
  ASSERT_TRUE(wb.add_cf_rule(kSheet, rule({{1, 1, 9, 1}}, "B2>5", 1)));  // B2:B10
  ASSERT_TRUE(wb.add_cf_rule(kSheet, rule({{2, 0, 3, 0}}, "A3", 2, 9)));  // A3:A4, second
  ASSERT_TRUE(wb.add_cf_rule(two, rule({{0, 0, 0, 0}}, "Sheet1!A8>0", 1)));
  ASSERT_TRUE(wb.delete_rows(kSheet, 1, 1));
  auto cf = wb.cf_rules(kSheet);
  ASSERT_EQ(cf.size(), 2u);
  // The deleted row 2 was the top row of B2:B10. What is left moves up and starts at B2 again, so
  // the text stays B2>5, while the other sheet's reference to A8 follows its cell to A7.
  EXPECT_EQ(cf[0].ranges, (std::vector<CellRect>{{1, 1, 8, 1}}));
  EXPECT_EQ(formula_of(cf[0]), "B2>5");
  EXPECT_EQ(formula_of(wb.cf_rules(two)[0]), "Sheet1!A7>0");
  EXPECT_EQ(wb.cf_rules(two)[0].ranges, (std::vector<CellRect>{{0, 0, 0, 0}}));
  ASSERT_TRUE(wb.delete_rows(kSheet, 1, 2));  // rows 2..3 now hold A3:A4's cells
  cf = wb.cf_rules(kSheet);
  ASSERT_EQ(cf.size(), 1u);
  EXPECT_TRUE(lists_hold(wb, kSheet));

  // A sort of rows 1..10 of A:C that takes row 3 to row 7.
  Workbook sorted;
  // Each row holds its own zero-based index, except that rows 3 and 7 hold 6 and 2. An ascending
  // sort therefore only swaps these two, and the rule on B3 must turn up on B7.
  for (std::uint32_t r = 0; r < 10; ++r)
    ASSERT_TRUE(sorted.set_input({kSheet, r, 0}, std::to_string(r == 2 ? 6 : r == 6 ? 2 : r)));
  ASSERT_TRUE(sorted.add_cf_rule(kSheet, rule({{2, 1, 2, 1}}, "1", 1)));  // B3
  sortfilter::SortSpec spec;
  spec.keys.push_back(SortKey{});
  ASSERT_TRUE(sorted.sort_range(RangeRef(kSheet, 0, 0, 9, 2), spec));
  EXPECT_EQ(sorted.cf_rules(kSheet)[0].ranges, (std::vector<CellRect>{{6, 1, 6, 1}}));
}

// Changes one workbook 1500 times and checks it after each step, so a broken list shows up at the
// step that broke it. Small areas and few ids make overlaps and refusals common.
TEST(RuleLists, ARandomRunKeepsTheInvariants) {
  std::mt19937 rng(3);
  Workbook wb;
  ASSERT_TRUE(wb.add_sheet("Two"));
  // SheetId 9 names no sheet, so about a third of the steps aim at one that does not exist. The
  // destination of a copy or a move is drawn from the first two.
  const SheetId sheets[] = {kSheet, wb.sheets()[1].first, SheetId{9}};
  auto pick_rect = [&] {
    const std::uint32_t r0 = rng() % 12, c0 = rng() % 6;
    return CellRect{r0, c0, r0 + rng() % 4, c0 + rng() % 3};
  };
  const char* formulas[] = {"A1>0", "$B$2", "C3=1", "(("};
  for (int step = 0; step < 1500; ++step) {
    const SheetId s = sheets[rng() % 3];
    const SheetId other = sheets[rng() % 2];
    const auto cf_before = std::vector<CfRule>(wb.cf_rules(s).begin(), wb.cf_rules(s).end());
    const auto dv_before = std::vector<DataValidation>(wb.validations(s).begin(), wb.validations(s).end());
    const CellRect a = pick_rect();
    const RangeRef area(s, a.r0, a.c0, a.r1, a.c1);
    CfRule r = rule({a}, formulas[rng() % 4], static_cast<std::uint32_t>(rng() % 6), static_cast<std::uint32_t>(rng() % 5));
    bool ok = true;
    switch (rng() % 12) {
      case 0: ok = wb.add_cf_rule(s, r).has_value(); break;
      case 1: ok = wb.update_cf_rule(s, r).has_value(); break;
      case 2: ok = wb.remove_cf_rule(s, r.id).has_value(); break;
      case 3: ok = wb.move_cf_rule(s, r.id, r.priority).has_value(); break;
      case 4: ok = wb.clear_cf(area).has_value(); break;
      case 5: ok = wb.set_cf_rules(s, {r, rule({pick_rect()}, "1", static_cast<std::uint32_t>(rng() % 3))}).has_value(); break;
      case 6: ok = wb.set_validation(s, validation({a, pick_rect()}, formulas[rng() % 4])).has_value(); break;
      case 7: ok = wb.remove_validation(area).has_value(); break;
      case 8: ok = wb.copy_rules(area, other, rng() % 10, rng() % 10, rng() % 3, rng() % 3, rng() % 2, rng() % 2).has_value(); break;
      case 9: ok = wb.move_rules(area, other, rng() % 10, rng() % 10).has_value(); break;
      case 10: {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> moves;
        std::vector<std::uint32_t> lines{1, 2, 3, 4, 5};
        std::shuffle(lines.begin(), lines.end(), rng);
        for (std::uint32_t i = 0; i < 5; ++i) moves.push_back({i + 1, lines[i]});
        wb.permute_rule_lines(s, rng() % 2, 0, rng() % 8, moves);
        break;
      }
      default: {
        const auto kind = static_cast<StructuralOp::Kind>(rng() % 4);
        const StructuralOp op{kind, static_cast<std::uint32_t>(rng() % 8), 1 + static_cast<std::uint32_t>(rng() % 2)};
        if (rng() % 2)
          ok = wb.structural(s, op).has_value();
        else
          ok = wb.shift_cells(s, op, rng() % 6, rng() % 6).has_value();
        break;
      }
    }
    for (const SheetId t : sheets) ASSERT_TRUE(lists_hold(wb, t)) << "step " << step;
    // A refusal must leave nothing half done, so both lists of s are compared whole with the
    // copies taken before the step.
    if (!ok) {
      ASSERT_TRUE(std::ranges::equal(wb.cf_rules(s), cf_before)) << "step " << step;
      ASSERT_TRUE(std::ranges::equal(wb.validations(s), dv_before)) << "step " << step;
    }
  }
}

}  // namespace
}  // namespace model_sheet
