// The style table: ids, identity through the style key, rebuilding from a
// list, and the overlay of a partial style.
#include "model_sheet/style/style_table.h"

#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "model_sheet/style/style_key.h"

namespace model_sheet {
namespace {

using core_model::ThemeColorSlot;

// Pins down how StyleTable hands out ids and how one partial style is laid over another. Styles
// are interned and the ids returned are compared with those expected from the order of insertion.
// Id 0 belongs to the default style, so the first different style gets 1, and len() counts the
// default too. Each table test builds its own tables, but within a test the order of intern and
// truncate calls decides the expected ids. The tests at the end need no table: they check merging,
// the lookup of pattern names and is_default().
CellStyle bold() {
  CellStyle s;
  s.font.bold = true;
  return s;
}

CellStyle theme_fill(double tint) {
  CellStyle s;
  s.fill = Fill::solid(Color::theme(ThemeColorSlot::Accent1, tint));
  return s;
}

TEST(StyleTable, NewTableAnswersEveryIdWithTheDefault) {
  const StyleTable t;
  EXPECT_EQ(t.len(), 1u);
  // Only id 0 exists in a new table; 5 and the largest id lie past the end and must still get the
  // default style.
  for (StyleId id : {0u, 5u, std::numeric_limits<StyleId>::max()})
    EXPECT_EQ(t.get(id), CellStyle{});
  ASSERT_EQ(t.iter().size(), 1u);
}

TEST(StyleTable, InternGivesOneIdPerKey) {
  StyleTable t;
  EXPECT_EQ(t.intern(CellStyle{}), 0u);
  EXPECT_EQ(t.len(), 1u);
  EXPECT_EQ(t.intern(bold()), 1u);
  EXPECT_EQ(t.intern(bold()), 1u);
  EXPECT_EQ(t.len(), 2u);

  // Every font member counts: a style with small capitals or an outline is
  // not the default style, and interning it keeps what it sets.
  CellStyle caps;
  caps.font.small_caps = true;
  EXPECT_EQ(t.intern(caps), 2u);
  EXPECT_EQ(t.get(2).font.small_caps, true);
  EXPECT_FALSE(t.get(0).font.small_caps.has_value());
  CellStyle bold_outline = bold();
  bold_outline.font.outline = true;
  EXPECT_EQ(t.intern(bold_outline), 3u);
  EXPECT_FALSE(t.get(1).font.outline.has_value());
  EXPECT_EQ(t.intern(bold()), 1u);
}

// Dropping the styles after the first few: those kept are found under
// their ids, the dropped ones are interned afresh after them, and the
// default style always stays.
TEST(StyleTable, TruncateDropsTheLaterStyles) {
  StyleTable t;
  std::vector<CellStyle> styles;
  for (int i = 1; i <= 40; ++i) styles.push_back(theme_fill(i / 100.0));
  for (const CellStyle& s : styles) t.intern(s);
  ASSERT_EQ(t.len(), 41u);
  // The argument is the number of entries to keep, default included: 21 keeps ids 0 to 20, which
  // are the default and styles[0] to styles[19].
  t.truncate(21);
  EXPECT_EQ(t.len(), 21u);
  for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(t.intern(styles[i]), i + 1);
  // This style had id 36 before the cut. Getting 21, the first free id, shows that the dropped
  // entry is no longer found; a leftover index entry could give an id past the end.
  EXPECT_EQ(t.intern(styles[35]), 21u);
  EXPECT_EQ(t.get(22), CellStyle{});
  // A length beyond the end changes nothing, and the cut to 0 below still leaves one entry.
  t.truncate(50);
  EXPECT_EQ(t.len(), 22u);
  t.truncate(0);
  EXPECT_EQ(t.len(), 1u);
  EXPECT_EQ(t.intern(CellStyle{}), 0u);
  EXPECT_EQ(t.intern(bold()), 1u);
}

// Style texts come from files and clients: ill-formed bytes become U+FFFD
// as the style enters the table, and the repaired style is the same entry as
// one written that way.
TEST(StyleTable, IllFormedStyleTextsAreRepairedOnEntry) {
  struct Case {
    const char* desc;
    std::string number_format;
    std::string font;
    std::string want_format;
    std::string want_font;
  };
  // Each bad byte or cut sequence becomes one U+FFFD, which is EF BF BD in UTF-8: FF never occurs
  // in UTF-8, C3 lacks its second byte, and 80 has no lead byte. Well-formed sequences such as E2
  // 82 AC pass unchanged. A hex escape takes in every hex digit that follows it, so text added
  // after one must not begin with such a digit.
  const Case cases[] = {
      {"stray byte in the code", "0.00\xFF", "Arial", "0.00\xEF\xBF\xBD", "Arial"},
      {"cut sequence in the font", "General", "Caf\xC3", "General", "Caf\xEF\xBF\xBD"},
      {"both, well-formed text kept", "\xE2\x82\xAC 0\x80", "\xC3\xA9\xFE",
       "\xE2\x82\xAC 0\xEF\xBF\xBD", "\xC3\xA9\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    StyleTable t;
    CellStyle s;
    s.number_format = c.number_format;
    s.font.font = core_model::FontFace::named(c.font);
    const StyleId id = t.intern(s);
    EXPECT_EQ(t.get(id).number_format, c.want_format);
    // Fatal, because the next line dereferences both the optional font and the pointer from
    // as_named().
    ASSERT_TRUE(t.get(id).font.font && t.get(id).font.font->as_named());
    EXPECT_EQ(t.get(id).font.font->as_named()->family, c.want_font);
    CellStyle clean;
    clean.number_format = c.want_format;
    clean.font.font = core_model::FontFace::named(c.want_font);
    // The text has to be repaired before the key is looked up; otherwise the clean style would get
    // a second entry and len() would be 3.
    EXPECT_EQ(t.intern(clean), id);
    EXPECT_EQ(t.len(), 2u);
  }
}

// With ==, 0.0 and -0.0 would be one tint and a NaN would never match itself. By bits, the two
// zeros get two ids, and the same NaN gets one id instead of a new entry on each call.
TEST(StyleTable, TintsCompareByBits) {
  StyleTable t;
  const StyleId zero = t.intern(theme_fill(0.0));
  const StyleId negative_zero = t.intern(theme_fill(-0.0));
  EXPECT_NE(zero, negative_zero);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(t.intern(theme_fill(nan)), t.intern(theme_fill(nan)));

  CellStyle green_a, green_b;
  green_a.fill = Fill::solid(Color::rgb(0, 255, 0));
  green_b.fill = Fill::solid(Color::rgb(0, 255, 0));
  EXPECT_EQ(t.intern(green_a), t.intern(green_b));
}

TEST(StyleTable, DistinctKeysForEveryPart) {
  // Each style differs from the default in exactly one part of the key.
  std::vector<CellStyle> styles(1);
  // Each edit works on a fresh default style, so edits do not add up. As styles[0] is the default,
  // a style's index is also its expected id.
  auto add = [&](auto edit) {
    CellStyle s;
    edit(s);
    styles.push_back(std::move(s));
  };
  add([](CellStyle& s) { s.font.font = core_model::FontFace::named("Arial"); });
  add([](CellStyle& s) { s.font.font = core_model::FontFace::named("Arial "); });
  add([](CellStyle& s) {
    s.font.font = core_model::FontFace::theme(core_model::ThemeFontSlot::MajorLatin);
  });
  add([](CellStyle& s) { s.font.size = core_model::FontSize{1100}; });
  // Set to false is not the same as unset, so this needs a key of its own; the zeros further down
  // are there for the same reason.
  add([](CellStyle& s) { s.font.bold = false; });
  add([](CellStyle& s) { s.font.italic = true; });
  add([](CellStyle& s) { s.font.strike = true; });
  add([](CellStyle& s) { s.font.underline = core_model::Underline::None; });
  add([](CellStyle& s) { s.font.vertical_align = core_model::VerticalAlign::Baseline; });
  add([](CellStyle& s) { s.font.color = Color::auto_(); });
  add([](CellStyle& s) { s.font.highlight = Color::auto_(); });
  add([](CellStyle& s) { s.font.small_caps = false; });
  add([](CellStyle& s) { s.font.all_caps = true; });
  add([](CellStyle& s) { s.font.double_strike = true; });
  add([](CellStyle& s) { s.font.char_spacing = 0; });
  add([](CellStyle& s) { s.font.char_spacing = -1; });
  add([](CellStyle& s) { s.font.scale = 0; });
  add([](CellStyle& s) { s.font.kerning = core_model::FontSize{0}; });
  add([](CellStyle& s) { s.font.position = 0; });
  add([](CellStyle& s) { s.font.position = -1; });
  add([](CellStyle& s) { s.font.outline = true; });
  add([](CellStyle& s) { s.font.shadow = true; });
  add([](CellStyle& s) { s.font.emboss = true; });
  add([](CellStyle& s) { s.font.imprint = true; });
  add([](CellStyle& s) { s.font.hidden = true; });
  add([](CellStyle& s) { s.font.rtl = false; });
  add([](CellStyle& s) { s.fill = Fill::none(); });
  add([](CellStyle& s) { s.fill = Fill::solid(Color::auto_()); });
  add([](CellStyle& s) { s.fill = Fill::pattern({PatternType::Gray125, {}, {}}); });
  // The same color stands as bg here and as fg in the next style, so the key must tell which of
  // the two is set.
  add([](CellStyle& s) { s.fill = Fill::pattern({PatternType::Gray125, {}, Color::auto_()}); });
  add([](CellStyle& s) { s.fill = Fill::pattern({PatternType::Gray125, Color::auto_(), {}}); });
  add([](CellStyle& s) { s.borders.left = BorderSide{BorderStyle::Thin, Color::auto_()}; });
  add([](CellStyle& s) {
    s.borders.diagonal_down = BorderSide{BorderStyle::Thin, Color::auto_()};
  });
  add([](CellStyle& s) {
    s.borders.diagonal_down = BorderSide{BorderStyle::Hair, Color::auto_()};
  });
  add([](CellStyle& s) { s.alignment.horizontal = HAlign::General; });
  add([](CellStyle& s) { s.alignment.indent = 0; });
  add([](CellStyle& s) { s.alignment.text_rotation = -90; });
  add([](CellStyle& s) { s.number_format = ""; });
  add([](CellStyle& s) { s.number_format = "0.00%"; });
  add([](CellStyle& s) { s.protection.locked = true; });
  add([](CellStyle& s) { s.protection.hidden = true; });
  add([](CellStyle& s) { s.underline_accounting = false; });

  StyleTable t;
  // In the first pass a key equal to an earlier one would return that lower id. The second pass
  // must find each style again without adding an entry, which the length check confirms.
  for (std::size_t i = 0; i < styles.size(); ++i) EXPECT_EQ(t.intern(styles[i]), i) << i;
  for (std::size_t i = 0; i < styles.size(); ++i) EXPECT_EQ(t.intern(styles[i]), i) << i;
  EXPECT_EQ(t.len(), styles.size());
}

TEST(StyleTable, FromList) {
  auto empty = StyleTable::from_list({});
  EXPECT_EQ(empty.table.len(), 1u);
  EXPECT_TRUE(empty.ids.empty());

  // The default maps to id 0 although it stands second in the list, and the repeated bold shares
  // id 1, so three elements make two entries.
  const std::vector<CellStyle> list = {bold(), CellStyle{}, bold()};
  auto built = StyleTable::from_list(list);
  EXPECT_EQ(built.ids, (std::vector<StyleId>{1, 0, 1}));
  EXPECT_EQ(built.table.len(), 2u);
  EXPECT_EQ(built.table.get(1), bold());
}

// Interning through the hash index must give what a linear scan by key gives.
TEST(StyleTable, IndexAgreesWithLinearScan) {
  std::mt19937 rng(12345);
  std::vector<CellStyle> pool;
  for (int i = 0; i < 400; ++i) {
    CellStyle s;
    // The low bits decide which members are set, and other bits pick among two to five values for
    // each. Such small ranges make equal styles likely in the pool, so the lookups hit as well as
    // miss.
    const unsigned r = rng();
    if (r & 1) s.font.bold = (r & 2) != 0;
    if (r & 4) s.font.size = core_model::FontSize{(r >> 8) % 5 * 100};
    if (r & 8) s.fill = Fill::solid(Color::theme(ThemeColorSlot::Accent1, ((r >> 12) % 3) * 0.25));
    if (r & 16) s.borders.top = BorderSide{static_cast<BorderStyle>((r >> 16) % 3), Color::auto_()};
    if (r & 32) s.number_format = std::string(1, static_cast<char>('a' + (r >> 20) % 3));
    if (r & 64) s.font.kerning = core_model::FontSize{(r >> 24) % 2};
    pool.push_back(std::move(s));
  }
  StyleTable t;
  std::vector<CellStyle> literal = {CellStyle{}};
  for (int i = 0; i < 3000; ++i) {
    const CellStyle& s = pool[rng() % pool.size()];
    // This is the id a new style would get, kept unless the scan finds an equal key. literal
    // begins with the default, as the table does, so positions and ids agree.
    StyleId expected = static_cast<StyleId>(literal.size());
    for (std::size_t k = 0; k < literal.size(); ++k) {
      if (literal[k].key() == s.key()) {
        expected = static_cast<StyleId>(k);
        break;
      }
    }
    if (expected == literal.size()) literal.push_back(s);
    ASSERT_EQ(t.intern(s), expected) << i;
  }
  EXPECT_EQ(t.len(), literal.size());
}

TEST(CellStyle, MergedWith) {
  CellStyle red;
  red.fill = Fill::solid(Color::rgb(255, 0, 0));
  CellStyle none;
  none.fill = Fill::none();
  // Fill::none() counts as set and replaces red, while an unset fill in the overlay leaves red in
  // place.
  EXPECT_EQ(red.merged_with(none).fill, Fill::none());
  EXPECT_EQ(red.merged_with(CellStyle{}).fill, red.fill);

  CellStyle top, bottom;
  top.borders.top = BorderSide{BorderStyle::Thin, Color::auto_()};
  bottom.borders.bottom = BorderSide{BorderStyle::Thick, Color::rgb(1, 2, 3)};
  const CellStyle both = top.merged_with(bottom);
  EXPECT_EQ(both.borders.top, top.borders.top);
  EXPECT_EQ(both.borders.bottom, bottom.borders.bottom);

  CellStyle fmt;
  fmt.number_format = "0.00";
  fmt.alignment.wrap_text = true;
  fmt.protection.locked = false;
  fmt.font.bold = true;
  CellStyle patch;
  patch.protection.hidden = true;
  patch.font.italic = true;
  // Nested records merge by member: patch brings hidden and italic, and fmt's locked and bold stay
  // beside them.
  const CellStyle kept = fmt.merged_with(patch);
  EXPECT_EQ(kept.number_format, "0.00");
  EXPECT_EQ(kept.alignment.wrap_text, true);
  EXPECT_EQ(kept.protection.locked, false);
  EXPECT_EQ(kept.protection.hidden, true);
  EXPECT_EQ(kept.font.bold, true);
  EXPECT_EQ(kept.font.italic, true);

  CellStyle unwrap;
  unwrap.alignment.wrap_text = false;
  // false is a set value, so it overrides the true in fmt.
  EXPECT_EQ(fmt.merged_with(unwrap).alignment.wrap_text, false);
  EXPECT_EQ(fmt.number_format, "0.00");  // inputs unchanged
}

TEST(CellStyle, PatternTypeFromXmlName) {
  EXPECT_EQ(style::pattern_type_from_xml_name("gray125"), PatternType::Gray125);
  EXPECT_EQ(style::pattern_type_from_xml_name("lightTrellis"), PatternType::LightTrellis);
  // Matching is exact, including case. solid and none are kinds of fill, not pattern types, and
  // give no value.
  for (std::string_view bad : {"Gray125", "solid", "none", ""}) {
    EXPECT_FALSE(style::pattern_type_from_xml_name(bad).has_value()) << bad;
  }
}

TEST(CellStyle, DefaultTests) {
  Borders b;
  EXPECT_TRUE(b.is_default());
  // What counts is whether a value is set, not which one: a BorderSide{} with nothing filled in,
  // or a rotation of 0 below, already ends the default state.
  b.diagonal_up = BorderSide{};
  EXPECT_FALSE(b.is_default());
  Alignment a;
  EXPECT_TRUE(a.is_default());
  a.text_rotation = 0;
  EXPECT_FALSE(a.is_default());
}

}  // namespace
}  // namespace model_sheet
