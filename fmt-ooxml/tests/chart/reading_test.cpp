// The reader notes, the cache budget and the value readers shared by the
// chart-part readers.
#include "chart/reading.h"

#include <gtest/gtest.h>

#include <cmath>

#include "snippet.h"

namespace {

namespace chart = fmt_ooxml::chart;
using chart_test::snippet;

TEST(ChartReading, NotesAreSortedOnceAndSkipTheIgnoreList) {
  chart::ReaderNotes notes;
  // Names on the ignore list, here spPr, extLst, AlternateContent and view3D, vanish, and the
  // second legendEntry adds nothing. The order is by byte value, which puts the capital Z of Zeta
  // first.
  for (const char* n : {"legendEntry", "spPr", "Zeta", "extLst", "legendEntry", "AlternateContent", "view3D", "bubble3D"})
    notes.element(n);
  notes.add("custom data label text");
  EXPECT_EQ(notes.report(),
            std::vector<std::string>{"chart elements dropped: Zeta, bubble3D, custom data label text, legendEntry"});
  EXPECT_TRUE(chart::ReaderNotes().report().empty());
  for (const char* n : {"date1904", "leaderLines", "showDLblsOverMax", "crossBetween", "noMultiLvlLbl"})
    EXPECT_TRUE(chart::is_ignored(n)) << n;
  EXPECT_FALSE(chart::is_ignored("Layout"));
}

TEST(ChartReading, FlagsAndNumbers) {
  // A flag is true unless its text says otherwise: blanks around "off" are trimmed, but "no" is
  // not a known negative and reads as true.
  struct FlagCase {
    const char* xml;
    bool value;
  } flags[] = {{"<f/>", true}, {R"(<f val="0"/>)", false}, {R"(<f val=" off "/>)", false},
               {R"(<f val="no"/>)", true}, {R"(<f val="true"/>)", true}};
  for (const auto& c : flags) {
    const auto el = snippet(c.xml);
    EXPECT_EQ(chart::flag(&el), c.value) << c.xml;
  }
  // A missing element is not the same as one without val: it gives the default, which is false
  // unless the caller passes another.
  EXPECT_FALSE(chart::flag(nullptr));
  EXPECT_TRUE(chart::flag(nullptr, true));

  // One leading plus is allowed, but no second sign after it. Overflow, as in 1e400, is refused
  // like "inf" and "nan", so a parsed number is finite.
  struct NumberCase {
    const char* text;
    std::optional<double> value;
  } numbers[] = {{"+1.5", 1.5}, {" -2e3 ", -2000}, {"+-1", std::nullopt}, {"++1", std::nullopt}, {"+", std::nullopt},
                 {"inf", std::nullopt}, {"nan", std::nullopt}, {"1e400", std::nullopt}, {"1,5", std::nullopt},
                 {"", std::nullopt}, {".5", 0.5}};
  for (const auto& c : numbers) EXPECT_EQ(chart::parse_number(c.text), c.value) << c.text;

  // Indices are stricter than numbers: surrounding blanks and a decimal point are refused, though
  // a plus sign is not.
  struct IndexCase {
    const char* text;
    std::optional<std::uint32_t> value;
  } indices[] = {{"+5", 5u}, {"4294967295", 4294967295u}, {"4294967296", std::nullopt}, {" 5", std::nullopt},
                 {"5 ", std::nullopt}, {"-1", std::nullopt}, {"+", std::nullopt}, {"1.0", std::nullopt}};
  for (const auto& c : indices) EXPECT_EQ(chart::parse_u32(c.text), c.value) << c.text;

  EXPECT_EQ(chart::clamp_trunc(9.7, 2, 6), 6);
  // NaN has no place in the range and takes the lower bound.
  EXPECT_EQ(chart::clamp_trunc(std::nan(""), 2, 6), 2);
  EXPECT_EQ(chart::clamp_round(-1e300, 100, 400000), 100);
}

TEST(ChartReading, BudgetGrants) {
  // The first grant fits, so it is given in full although the largest index is only 3, and 40
  // remain. The second asks for more than that and gets 9 + 1 = 10, leaving 30. The third could
  // use 51 but gets those 30, and the last finds nothing left.
  chart::CacheBudget b(100);
  EXPECT_EQ(b.grant(60, 3), 60u);
  EXPECT_FALSE(b.truncated());
  EXPECT_EQ(b.grant(60, 9), 10u);  // cut to the largest index + 1
  EXPECT_TRUE(b.truncated());
  EXPECT_EQ(b.grant(60, 50), 30u);  // and never past what is left
  EXPECT_EQ(b.grant(5, std::nullopt), 0u);
  EXPECT_EQ(b.remaining(), 0u);
}

}  // namespace
