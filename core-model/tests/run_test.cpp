// Run properties: overlay, emptiness; font faces and the default theme.
#include "core_model/run.h"

#include <gtest/gtest.h>

#include "core_model/theme.h"

namespace core_model {
namespace {

TEST(RunProperties, IsEmptyCountsExplicitValuesAsSet) {
  EXPECT_TRUE(RunProperties{}.is_empty());
  RunProperties p;
  p.bold = false;
  EXPECT_FALSE(p.is_empty());
  RunProperties q;
  q.underline = Underline::None;
  EXPECT_FALSE(q.is_empty());
  RunProperties r;
  r.rtl = true;  // the last member
  EXPECT_FALSE(r.is_empty());
}

TEST(RunProperties, MergedWithLetsSetMembersWin) {
  RunProperties base;
  base.bold = true;
  base.size = FontSize{1100};
  base.font = FontFace::named("Arial");
  base.color = Color::rgb(0, 0, 0);
  RunProperties patch;
  patch.bold = false;
  patch.italic = true;
  patch.font = FontFace::theme(ThemeFontSlot::MinorLatin);
  patch.double_strike = true;

  const RunProperties merged = base.merged_with(patch);
  EXPECT_EQ(merged.bold, false);
  EXPECT_EQ(merged.italic, true);
  EXPECT_EQ(merged.size, FontSize{1100});
  EXPECT_EQ(merged.font, FontFace::theme(ThemeFontSlot::MinorLatin));
  EXPECT_EQ(merged.color, Color::rgb(0, 0, 0));
  EXPECT_EQ(merged.double_strike, true);
  EXPECT_FALSE(merged.strike.has_value());  // members do not interact
  EXPECT_EQ(base.bold, true);               // the base is unchanged
  EXPECT_EQ(base.merged_with(RunProperties{}), base);
}

TEST(Theme, DefaultsAreOfficeAndIndependent) {
  Theme a = Theme::defaults();
  EXPECT_EQ(a.name, "Office");
  EXPECT_EQ(a.colors, ColorScheme{});
  EXPECT_EQ(a.fonts.name, "Office");
  EXPECT_EQ(a.fonts.family(ThemeFontSlot::MajorLatin), "Calibri Light");
  EXPECT_EQ(a.fonts.family(ThemeFontSlot::MinorLatin), "Calibri");
  for (auto slot : {ThemeFontSlot::MajorEastAsian, ThemeFontSlot::MinorEastAsian,
                    ThemeFontSlot::MajorComplexScript, ThemeFontSlot::MinorComplexScript}) {
    EXPECT_EQ(a.fonts.family(slot), "");
  }
  a.fonts.minor_latin = "Cambria";
  a.colors.colors[4] = Rgb{1, 1, 1};
  const Theme b = Theme::defaults();
  EXPECT_EQ(b.fonts.minor_latin, "Calibri");
  EXPECT_EQ(b.colors.colors[4].to_hex(), "4472C4");
}

TEST(ThemeFontSlot, JsonNamesAreCaseSensitive) {
  EXPECT_EQ(font::theme_font_slot_from_json_name("minorLatin"), ThemeFontSlot::MinorLatin);
  EXPECT_EQ(font::theme_font_slot_from_json_name("minorComplexScript"),
            ThemeFontSlot::MinorComplexScript);
  EXPECT_FALSE(font::theme_font_slot_from_json_name("MinorLatin").has_value());
}

}  // namespace
}  // namespace core_model
