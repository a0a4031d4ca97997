// Every kind by name and by index (the same outcome both ways), the tables of
// names against the variant, and a write → read round trip of every kind
// that is built, each from a sample with its members set.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "calc_core/command/compound.h"
#include "calc_core/command/paste.h"
#include "calc_core/command/restore.h"
#include "common.h"
#include "kinds_samples.h"

namespace calc_core {
namespace {

using testing::read_shown;

// The kinds built in full (now every kind); any other would refuse to read.
bool is_built(std::size_t i) {
  return i < kCommandKindCount;
}

TEST(CommandKinds, EachKindByNameAndByIndex) {
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < kCommandKindCount; ++i) {
    const std::string name(kCommandNames[i]);
    EXPECT_TRUE(names.insert(kCommandNames[i]).second) << name;
    const std::string by_name = read_shown(R"({"type":")" + name + R"("})");
    const std::string by_index = read_shown(R"({"type":)" + std::to_string(i) + "}");
    EXPECT_EQ(by_name, by_index) << name;
    if (!is_built(i)) {
      EXPECT_EQ(by_name, "error: command `" + name + "` is not available yet");
      continue;
    }
    // A built kind read without members: the unit kind and the kinds
    // without required members read, every other kind misses its first
    // required member.
    if (i == 53 || i == 73 || i == 124 || i == 126) {
      EXPECT_EQ(by_name, "{\"type\":\"" + name + (i == 126 ? "\",\"protection\":null}" : "\"}"));
    } else {
      EXPECT_TRUE(by_name.starts_with("error: missing field `")) << name << ": " << by_name;
    }
    // In the array form a built kind with members names itself and its count.
    if (i != 53 && i != 73 && i != 124) {
      const std::string short_array = read_shown(R"([")" + name + R"("])");
      EXPECT_TRUE(short_array.starts_with("error: invalid length 0, expected struct variant CalcCommand::" +
                                          std::string(kCommandTypeNames[i]) + " with "))
          << name << ": " << short_array;
    }
  }
  EXPECT_EQ(names.size(), kCommandKindCount);
  EXPECT_EQ(kCommandNames.front(), "setInput");
  EXPECT_EQ(kCommandNames[53], "calculateNow");
  EXPECT_EQ(kCommandNames[135], "restoreFilterState");
  EXPECT_EQ(kCommandNames[145], "compound");
  EXPECT_EQ(kCommandNames.back(), "shiftTableCells");
}

TEST(CommandKinds, KindAndNameOfAValue) {
  const CalcCommand c = RestoreMerges{2, {}};
  EXPECT_EQ(c.kind(), CommandKind::RestoreMerges);
  EXPECT_EQ(static_cast<std::size_t>(c.kind()), 141u);
  EXPECT_EQ(c.name(), "restoreMerges");
  EXPECT_EQ(CalcCommand(Compound{}).kind(), CommandKind::Compound);
}

// One sample of every built kind, in the groups of kinds_samples.h, and a
// compound of the first two.
std::vector<CalcCommand> samples() {
  std::vector<CalcCommand> out;
  namespace group_of = testing::samples;
  for (auto group : {group_of::cells_and_sheets, group_of::names_and_calculation, group_of::annotations_and_protection,
                     group_of::tables, group_of::rules_and_charts, group_of::data_tools_and_outline,
                     group_of::objects_and_pivots})
    for (CalcCommand& c : group()) out.push_back(std::move(c));
  out.push_back(Compound{{out[0], Compound{{out[1]}}, Compound{}}});
  return out;
}

TEST(CommandKinds, EveryBuiltKindRoundTrips) {
  std::set<std::size_t> seen;
  for (const CalcCommand& c : samples()) {
    seen.insert(c.index());
    const std::string text = command_text(c);
    auto tree = codec::json::parse(text);
    ASSERT_TRUE(tree) << text;
    auto back = read_command(*tree);
    ASSERT_TRUE(back) << text << ": " << back.error().message;
    EXPECT_TRUE(*back == c) << text << " reads back as " << command_text(*back);
    EXPECT_EQ(command_text(*back), text);
  }
  for (std::size_t i = 0; i < kCommandKindCount; ++i)
    if (is_built(i)) {
      EXPECT_TRUE(seen.count(i)) << "no sample of " << kCommandNames[i];
    }
}

// Extents of a paste never wrap: the largest repeats give the saturated
// sums, which every bounds check refuses.
TEST(CommandKinds, PasteExtentsAreComputedWide) {
  PasteRange p;
  p.r0 = 1048575;
  p.c0 = 16383;
  p.src = SheetRect{0, 0, 0, 1, 2};
  p.repeat_rows = 4294967295u;
  p.repeat_cols = 4294967295u;
  EXPECT_EQ(p.tile_rows(), 2u);
  EXPECT_EQ(p.tile_cols(), 3u);
  EXPECT_EQ(p.last_row(), 1048575ull + 2ull * 4294967295ull - 1);
  EXPECT_EQ(p.last_col(), 16383ull + 3ull * 4294967295ull - 1);
  EXPECT_GT(p.block_cells(), 4194304u);
  p.src = SheetRect{0, 0, 0, 4294967295u, 4294967295u};
  EXPECT_EQ(p.block_cells(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(p.last_row(), 1048575ull + 4294967296ull * 4294967295ull - 1);
  p.special = PasteSpecial{};
  p.special->transpose = true;
  p.src = SheetRect{0, 0, 0, 1, 2};
  p.repeat_rows = 1;
  p.repeat_cols = 1;
  EXPECT_EQ(p.tile_rows(), 3u);
  EXPECT_EQ(p.last_row(), 1048575u + 2u);
  p.repeat_rows = 0;
  EXPECT_EQ(p.block_cells(), 0u);
  EXPECT_EQ((Rect{0, 0, 1048575, 16383}.cell_count()), 1048576ull * 16384ull);
  EXPECT_EQ((Rect{5, 0, 1, 0}.cell_count()), 0u);
}

}  // namespace
}  // namespace calc_core
