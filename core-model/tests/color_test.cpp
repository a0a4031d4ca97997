// Colours: hex text, tints, resolution against a scheme, slot names, equality.
#include "core_model/color.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace core_model {
namespace {

TEST(RgbFromHex, AcceptedForms) {
  for (std::string_view text : {"#4472C4", "4472c4", "804472C4", "#804472c4"}) {
    auto rgb = Rgb::from_hex(text);
    ASSERT_TRUE(rgb.has_value()) << text;
    EXPECT_EQ(*rgb, (Rgb{0x44, 0x72, 0xC4})) << text;
  }
}

TEST(RgbFromHex, RefusalsAndTheirTexts) {
  struct Case {
    std::string_view input;
    std::string_view message;
  };
  const Case cases[] = {
      {"", "invalid hex color length 0 in \"\": expected 6 or 8 hex digits"},
      {"#", "invalid hex color length 0 in \"#\": expected 6 or 8 hex digits"},
      {"#12345", "invalid hex color length 5 in \"#12345\": expected 6 or 8 hex digits"},
      {"#FFF", "invalid hex color length 3 in \"#FFF\": expected 6 or 8 hex digits"},
      {"1234567", "invalid hex color length 7 in \"1234567\": expected 6 or 8 hex digits"},
      {"12345G", "invalid character in hex color \"12345G\""},
      {"#GG0000", "invalid character in hex color \"#GG0000\""},
      {"12G", "invalid character in hex color \"12G\""},  // character check runs first
      {"##123456", "invalid character in hex color \"##123456\""},
      {"a\"b\\\n", "invalid character in hex color \"a\\\"b\\\\\\n\""},
  };
  for (const Case& c : cases) {
    auto rgb = Rgb::from_hex(c.input);
    ASSERT_FALSE(rgb.has_value()) << c.input;
    EXPECT_EQ(rgb.error().message(), c.message);
  }
}

TEST(RgbToHex, TwoUpperCaseDigitsPerChannel) {
  EXPECT_EQ((Rgb{10, 0, 255}).to_hex(), "0A00FF");
  EXPECT_EQ((Rgb{0, 0, 0}).to_hex(), "000000");
}

TEST(ApplyTint, KnownColours) {
  struct Case {
    std::string_view base;
    double tint;
    std::string_view expected;
  };
  const Case cases[] = {
      {"FFFFFF", -0.5, "808080"},
      {"000000", 0.5, "808080"},
      {"FF0000", 0.5, "FF8080"},
      {"FF0000", -0.5, "800000"},
      {"4472C4", 0.3999755851924192, "8FAADC"},
      {"4472C4", -0.249977111117893, "2F5597"},
      {"808080", 2.0, "FFFFFF"},
      {"808080", -7.0, "000000"},
      {"ED7D31", 0.0, "ED7D31"},
      {"ED7D31", -0.0, "ED7D31"},
      {"ED7D31", std::numeric_limits<double>::quiet_NaN(), "ED7D31"},
      {"ED7D31", std::numeric_limits<double>::infinity(), "FFFFFF"},
      {"70AD47", -std::numeric_limits<double>::infinity(), "000000"},
  };
  for (const Case& c : cases) {
    auto base = Rgb::from_hex(c.base);
    ASSERT_TRUE(base.has_value());
    EXPECT_EQ(color::apply_tint(*base, c.tint).to_hex(), c.expected) << c.base << " " << c.tint;
  }
}

TEST(ColorResolve, EachVariant) {
  const ColorScheme scheme;
  const Rgb fallback{1, 2, 3};
  EXPECT_EQ(Color::auto_().resolve(scheme, fallback), fallback);
  EXPECT_EQ(Color::rgb(9, 8, 7).resolve(scheme, fallback), (Rgb{9, 8, 7}));
  EXPECT_EQ(Color::theme(ThemeColorSlot::Accent2).resolve(scheme, fallback).to_hex(), "ED7D31");
  EXPECT_EQ(
      Color::theme(ThemeColorSlot::Accent1, 0.3999755851924192).resolve(scheme, fallback).to_hex(),
      "8FAADC");
}

TEST(ColorScheme, OfficeDefaults) {
  const ColorScheme scheme;
  EXPECT_EQ(scheme.name, "Office");
  const std::string_view expected[] = {"000000", "FFFFFF", "44546A", "E7E6E6", "4472C4", "ED7D31",
                                       "A5A5A5", "FFC000", "5B9BD5", "70AD47", "0563C1", "954F72"};
  for (std::size_t i = 0; i < kThemeColorSlotCount; ++i)
    EXPECT_EQ(scheme.colors[i].to_hex(), expected[i]) << i;
}

TEST(ThemeColorSlot, OoxmlAndJsonNames) {
  using S = ThemeColorSlot;
  EXPECT_EQ(color::theme_color_slot_from_ooxml_name("tx1"), S::Dark1);
  EXPECT_EQ(color::theme_color_slot_from_ooxml_name("dk1"), S::Dark1);
  EXPECT_EQ(color::theme_color_slot_from_ooxml_name("bg2"), S::Light2);
  EXPECT_EQ(color::theme_color_slot_from_ooxml_name("hlink"), S::Hyperlink);
  EXPECT_EQ(color::theme_color_slot_from_ooxml_name("folHlink"), S::FollowedHyperlink);
  for (std::string_view bad : {"Accent1", "dark1", "", "hyperlink"}) {
    EXPECT_FALSE(color::theme_color_slot_from_ooxml_name(bad).has_value()) << bad;
  }
  for (std::size_t i = 0; i < kThemeColorSlotCount; ++i) {
    const auto slot = static_cast<S>(i);
    EXPECT_EQ(color::theme_color_slot_from_json_name(color::json_name(slot)), slot);
  }
  EXPECT_EQ(color::json_name(S::FollowedHyperlink), "followedHyperlink");
}

TEST(ColorEquality, PlainFloatingPointTints) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_NE(Color::theme(ThemeColorSlot::Accent1, nan), Color::theme(ThemeColorSlot::Accent1, nan));
  EXPECT_EQ(Color::theme(ThemeColorSlot::Accent1, 0.0),
            Color::theme(ThemeColorSlot::Accent1, -0.0));
  EXPECT_NE(Color::theme(ThemeColorSlot::Accent1, 0.0), Color::theme(ThemeColorSlot::Accent2, 0.0));
  EXPECT_EQ(Color::auto_(), Color::auto_());
  EXPECT_NE(Color::auto_(), Color::rgb(0, 0, 0));
}

}  // namespace
}  // namespace core_model
