// Merged areas: validity, absorption and overlap refusals, clearing in one
// batch, unmerging, areas from files, whole lists (the sweep against the
// pairwise check), lookup and the JSON form.
#include <gtest/gtest.h>

#include <random>

#include "codec/json.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

namespace json = codec::json;
using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
constexpr SheetId S0{0};

RangeRef range(std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1) {
  return RangeRef(S0, r0, c0, r1, c1);
}
std::vector<MergeRect> list(const Workbook& wb) {
  return {wb.merges(S0).begin(), wb.merges(S0).end()};
}

TEST(Merges, MergeAbsorbsOrRefuses) {
  struct Step {
    RangeRef range;
    std::optional<Error::Kind> error;
    std::vector<MergeRect> after;
  };
  const Step steps[] = {
      {range(0, 0, 0, 0), Error::Kind::InvalidMerge, {}},
      {range(0, 0, 0, LAST_COL + 1), Error::Kind::InvalidMerge, {}},
      {range(0, 0, LAST_ROW + 1, 0), Error::Kind::InvalidMerge, {}},
      {range(0, 0, 1, 1), std::nullopt, {{0, 0, 1, 1}}},
      {range(0, 0, 1, 1), std::nullopt, {{0, 0, 1, 1}}},  // again: still one
      {range(1, 1, 2, 2), Error::Kind::MergeOverlap, {{0, 0, 1, 1}}},
      {range(0, 0, 1, 0), Error::Kind::MergeOverlap, {{0, 0, 1, 1}}},  // inside it
      {range(5, 5, 6, 6), std::nullopt, {{0, 0, 1, 1}, {5, 5, 6, 6}}},
      {range(0, 0, 3, 3), std::nullopt, {{0, 0, 3, 3}, {5, 5, 6, 6}}},  // absorbs
  };
  Workbook wb;
  for (const Step& s : steps) {
    auto r = wb.merge_cells(s.range);
    EXPECT_EQ(r.has_value(), !s.error) << s.range.debug();
    if (!r && s.error) {
      EXPECT_EQ(r.error().kind(), *s.error);
    }
    EXPECT_EQ(list(wb), s.after) << s.range.debug();
  }
  RangeRef other(SheetId{3}, 0, 0, 1, 1);
  EXPECT_EQ(wb.merge_cells(other).error().kind(), Error::Kind::UnknownSheet);
}

TEST(Merges, MergingClearsAllButTheTopLeft) {
  Workbook wb;
  ASSERT_TRUE(wb.set_input(CellCoord{S0, 0, 0}, "1"));
  ASSERT_TRUE(wb.set_input(CellCoord{S0, 1, 1}, "text"));
  ASSERT_TRUE(wb.set_input(CellCoord{S0, 5, 0}, "=B2"));
  const StyleId b = wb.intern_style([] {
    CellStyle s;
    s.font.bold = true;
    return s;
  }());
  ASSERT_TRUE(wb.set_style(CellCoord{S0, 2, 2}, b));
  auto r = wb.merge_cells(range(0, 0, 2, 2));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->changed, (std::vector<CellCoord>{{S0, 5, 0}}));  // the dependent of B2
  EXPECT_EQ(wb.value(CellCoord{S0, 0, 0}), engine_formula::Value::number(1));
  EXPECT_TRUE(wb.content(CellCoord{S0, 1, 1}).is_empty());
  EXPECT_EQ(wb.cell_style_id(CellCoord{S0, 2, 2}), b);
  // A spill cut by the area is refused before anything changes.
  ASSERT_TRUE(wb.set_input(CellCoord{S0, 10, 0}, "={1;2;3}"));
  auto cut = wb.merge_cells(range(11, 0, 11, 1));
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().kind(), Error::Kind::SpillPart);
  // Inside the caller's batch the clears wait for the caller's end.
  wb.begin_batch();
  ASSERT_TRUE(wb.set_input(CellCoord{S0, 20, 1}, "5"));
  auto inside = wb.merge_cells(range(20, 0, 20, 1));
  ASSERT_TRUE(inside);
  EXPECT_TRUE(wb.engine.in_batch());
  (void)wb.end_batch();
  EXPECT_TRUE(wb.content(CellCoord{S0, 20, 1}).is_empty());
}

TEST(Merges, UnmergeAddAndSet) {
  Workbook wb;
  ASSERT_TRUE(wb.merge_cells(range(0, 0, 2, 2)));
  auto none = wb.unmerge_cells(range(5, 5, 5, 5));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  auto out = wb.unmerge_cells(range(1, 1, 1, 1));
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, (std::vector<MergeRect>{{0, 0, 2, 2}}));
  EXPECT_TRUE(list(wb).empty());

  ASSERT_TRUE(wb.add_merge(S0, {4, 0, 5, 1}));
  ASSERT_TRUE(wb.add_merge(S0, {0, 0, 1, 1}));
  EXPECT_EQ(list(wb), (std::vector<MergeRect>{{0, 0, 1, 1}, {4, 0, 5, 1}}));
  EXPECT_EQ(wb.add_merge(S0, {0, 0, 1, 1}).error().kind(), Error::Kind::MergeOverlap);
  EXPECT_EQ(wb.add_merge(S0, {0, 0, 0, 0}).error().kind(), Error::Kind::InvalidMerge);
  EXPECT_TRUE(wb.merge_cells(range(0, 0, 1, 1)));  // the same area merges fine

  ASSERT_TRUE(wb.set_merges(S0, {{0, 2, 1, 3}, {0, 0, 1, 1}}));
  EXPECT_EQ(list(wb), (std::vector<MergeRect>{{0, 0, 1, 1}, {0, 2, 1, 3}}));
  EXPECT_EQ(wb.set_merges(S0, {{0, 0, 1, 1}, {0, 0, 1, 1}}).error().kind(),
            Error::Kind::MergeOverlap);
  EXPECT_EQ(wb.set_merges(S0, {{0, 5, 0, 5}}).error().kind(), Error::Kind::InvalidMerge);
  EXPECT_EQ(list(wb), (std::vector<MergeRect>{{0, 0, 1, 1}, {0, 2, 1, 3}}));

  EXPECT_EQ(wb.merge_at(CellCoord{S0, 1, 3}), (MergeRect{0, 2, 1, 3}));
  EXPECT_FALSE(wb.merge_at(CellCoord{S0, 2, 0}));
  EXPECT_FALSE(wb.merge_at(CellCoord{SheetId{6}, 0, 0}));
}

// The pairwise check as first written: every area against the later ones.
bool pairwise_intersect(const std::vector<MergeRect>& sorted) {
  for (std::size_t i = 0; i < sorted.size(); ++i)
    for (std::size_t j = i + 1; j < sorted.size() && sorted[j].r0 <= sorted[i].r1; ++j)
      if (sorted[j].intersects(sorted[i])) return true;
  return false;
}

TEST(Merges, SweepMatchesPairwiseCheck) {
  std::mt19937 rng(9);
  int overlapping = 0;
  for (int t = 0; t < 2000; ++t) {
    std::vector<MergeRect> areas(1 + rng() % 8);
    for (MergeRect& m : areas) {
      m.r0 = rng() % 20;
      m.c0 = rng() % 20;
      m.r1 = m.r0 + rng() % 6;
      m.c1 = m.c0 + 1 + rng() % 3;
    }
    std::sort(areas.begin(), areas.end());
    const bool want = pairwise_intersect(areas);
    overlapping += want;
    ASSERT_EQ(merge::any_intersect(areas), want) << t;
  }
  EXPECT_GT(overlapping, 100);
  EXPECT_LT(overlapping, 1900);
}

TEST(Merges, Json) {
  auto m = json::read<MergeRect>("[0,0,1,1]");
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, (MergeRect{0, 0, 1, 1}));
  EXPECT_EQ(json::write(*m).value_or(""), R"({"r0":0,"c0":0,"r1":1,"c1":1})");
  auto missing = json::read<MergeRect>(R"({"r0":0,"c0":0,"r1":1})");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().text().find("missing field `c1`"), std::string::npos);
  auto short_array = json::read<MergeRect>("[0,0,1]");
  ASSERT_FALSE(short_array);
  EXPECT_NE(short_array.error().text().find("expected struct MergeRect with 4 elements"),
            std::string::npos);
  EXPECT_FALSE(json::read<MergeRect>("[0,0,1,1,1]"));
}

}  // namespace
}  // namespace model_sheet
