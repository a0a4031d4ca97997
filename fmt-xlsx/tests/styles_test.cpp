// Tests of the styles reader: fonts reduced against the default font, fills,
// borders, number formats, alignment and protection, palettes, kept trees,
// warnings, and every styles part of the corpus (with its differential
// formats through a save).
#include "fmt_xlsx/styles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "corpus.h"
#include "fmt_ooxml/package.h"
#include "model_sheet/numfmt/numfmt.h"

namespace {

namespace st = fmt_xlsx::styles;
using core_model::Color;
using core_model::ThemeColorSlot;
using model_sheet::BorderStyle;
using model_sheet::Fill;

// The parsed styles, with the text of all notes joined in the order they came.
struct Read {
  st::ParsedStyles styles;
  std::string warnings;
};

// Parses a styles part given as text. Each note ends in ";", so an expected string shows how many
// there were and in which order, and "" means none. A parse error fails the test with its text and
// leaves the styles default-constructed.
Read read(std::string_view body) {
  Read r;
  auto p = st::parse_styles(body, "/xl/styles.xml", [&](fmt_xlsx::warn::Note n) { r.warnings += n.text() + ";"; });
  EXPECT_TRUE(p.has_value()) << (p ? "" : p.error().text());
  if (p) r.styles = std::move(*p);
  return r;
}

// The first font becomes the workbook default, and the font of a style holds only what differs
// from it.
TEST(Styles, FontsAgainstTheDefaultFont) {
  auto r = read(
      "<styleSheet><fonts count=\"2\"><font><b/><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/>"
      "</font><font><b/><sz val=\"14\"/><color theme=\"1\"/><name val=\"Calibri\"/><u val=\"doubleAccounting\"/>"
      "</font></fonts><cellXfs><xf fontId=\"0\"/><xf fontId=\"1\"/><xf fontId=\"7\"/></cellXfs></styleSheet>");
  const auto& d = r.styles.default_font;
  EXPECT_EQ(d.bold, true);
  // Sizes are in hundredths of a point, so 11 becomes 1100.
  EXPECT_EQ(d.size, core_model::FontSize{1100});
  EXPECT_EQ(d.color, Color::theme(ThemeColorSlot::Dark1));
  EXPECT_EQ(d.font, core_model::FontFace::named("Calibri"));
  ASSERT_EQ(r.styles.styles.size(), 3u);
  // The style uses the default font itself, so nothing remains, not even the bold.
  EXPECT_EQ(r.styles.styles[0].font, core_model::RunProperties{});
  // Bold, colour and name match the default and drop out; only the size and the underline are
  // left. The file's single "doubleAccounting" value splits into a Double underline and a separate
  // accounting flag.
  core_model::RunProperties second;
  second.size = core_model::FontSize{1400};
  second.underline = core_model::Underline::Double;
  EXPECT_EQ(r.styles.styles[1].font, second);
  EXPECT_EQ(r.styles.styles[1].underline_accounting, true);
  // Font 7 does not exist; the style falls back to the default font without a note.
  EXPECT_EQ(r.styles.styles[2].font, core_model::RunProperties{});
  EXPECT_EQ(r.warnings, "");

  // With no fonts at all the default is still complete: Calibri, 11 points, the first dark theme
  // colour.
  auto none = read("<styleSheet/>");
  EXPECT_EQ(none.styles.default_font.size, core_model::FontSize{1100});
  EXPECT_EQ(none.styles.default_font.font, core_model::FontFace::named("Calibri"));
  EXPECT_EQ(none.styles.default_font.color, Color::theme(ThemeColorSlot::Dark1));
}

// The empty first numFmts element must not hide the second. The styles then use a custom code, a
// built-in id, an undefined id twice, a General code, no id, and an id too large for 16 bits.
TEST(Styles, NumberFormats) {
  auto r = read(
      "<styleSheet><numFmts count=\"0\"/><numFmts><numFmt numFmtId=\"164\" formatCode=\"0.000\"/>"
      "<numFmt numFmtId=\"165\" formatCode=\"general\"/></numFmts><cellXfs><xf numFmtId=\"164\"/>"
      "<xf numFmtId=\"14\"/><xf numFmtId=\"200\"/><xf numFmtId=\"200\"/><xf numFmtId=\"165\"/><xf/>"
      "<xf numFmtId=\"70000\"/></cellXfs></styleSheet>");
  ASSERT_EQ(r.styles.styles.size(), 7u);
  EXPECT_EQ(r.styles.styles[0].number_format, "0.000");
  EXPECT_EQ(r.styles.styles[1].number_format, std::string(*model_sheet::numfmt::builtin_code(14)));
  EXPECT_EQ(r.styles.styles[2].number_format, std::nullopt);
  // General is stored as no format, whether it comes from an undefined id, from the code "general"
  // in lower case or from a missing attribute.
  EXPECT_EQ(r.styles.styles[4].number_format, std::nullopt);
  EXPECT_EQ(r.styles.styles[5].number_format, std::nullopt);
  // Id 200 is used by two styles but noted once.
  EXPECT_EQ(r.warnings,
            "number format id 200 is not defined (locale-dependent built-in); read as General;"
            "number format id 70000 is not defined (locale-dependent built-in); read as General;");
}

// Fill ids are positions in the list, and the styles skip id 5, so from s[5] on the fill id is one
// higher than the style index.
TEST(Styles, Fills) {
  auto r = read(
      "<styleSheet><fills><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/>"
      "</fill><fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/></patternFill></fill>"
      "<fill><patternFill patternType=\"gray125\"/></fill><fill><gradientFill/></fill><fill><gradientFill/></fill>"
      "<fill><patternFill patternType=\"darkGrid\"><fgColor auto=\"1\"/><bgColor rgb=\"FF0000FF\"/></patternFill>"
      "</fill><fill><patternFill patternType=\"weird\"><fgColor rgb=\"FF010203\"/></patternFill></fill>"
      "<fill><patternFill patternType=\"solid\"/></fill></fills><cellXfs><xf fillId=\"0\"/><xf fillId=\"1\"/>"
      "<xf fillId=\"2\"/><xf fillId=\"3\"/><xf fillId=\"4\"/><xf fillId=\"6\"/><xf fillId=\"7\"/><xf fillId=\"8\"/>"
      "<xf fillId=\"99\"/></cellXfs></styleSheet>");
  const auto& s = r.styles.styles;
  ASSERT_EQ(s.size(), 9u);
  EXPECT_EQ(s[0].fill, std::nullopt);
  // Position decides here: gray125 at index 1 is a reserved entry and reads as no fill, while the
  // same pattern at index 3 is a real fill.
  EXPECT_EQ(s[1].fill, std::nullopt);
  EXPECT_EQ(s[2].fill, Fill::solid(Color::rgb(0xFF, 0xFF, 0)));
  EXPECT_EQ(s[3].fill, Fill::pattern({model_sheet::PatternType::Gray125, std::nullopt, std::nullopt}));
  EXPECT_EQ(s[4].fill, std::nullopt);
  // An automatic foreground is stored as no colour, and the explicit background is kept.
  EXPECT_EQ(s[5].fill, Fill::pattern({model_sheet::PatternType::DarkGrid, std::nullopt, Color::rgb(0, 0, 0xFF)}));
  // An unknown pattern name falls back to a solid fill in its foreground colour, so the cell does
  // not lose its shading.
  EXPECT_EQ(s[6].fill, Fill::solid(Color::rgb(1, 2, 3)));
  EXPECT_EQ(s[7].fill, Fill::solid(Color::auto_()));
  // Fill 99 is past the end of the list and reads as no fill, without a note.
  EXPECT_EQ(s[8].fill, std::nullopt);
  // The list holds two gradients, yet the note appears once.
  EXPECT_EQ(r.warnings, "gradient fills approximated (no fill);");
}

TEST(Styles, Borders) {
  auto r = read(
      "<styleSheet><borders><border><left style=\"mediumDashDot\"><color indexed=\"10\"/></left><right/>"
      "<top style=\"thin\"/><bottom style=\"none\"/><vertical style=\"thick\"><color rgb=\"FF00FF00\"/></vertical>"
      "</border><border diagonalDown=\"1\"><diagonal style=\"thin\"/></border><border><diagonal style=\"thin\"/>"
      "</border></borders><cellXfs><xf borderId=\"0\"/><xf borderId=\"1\"/><xf borderId=\"2\"/><xf borderId=\"5\"/>"
      "</cellXfs></styleSheet>");
  const auto& s = r.styles.styles;
  ASSERT_EQ(s.size(), 4u);
  // The model's Dashed stands in for mediumDashDot, and index 10 of the standard palette is red.
  EXPECT_EQ(s[0].borders.left, (model_sheet::BorderSide{BorderStyle::Dashed, Color::rgb(0xFF, 0, 0)}));
  EXPECT_EQ(s[0].borders.right, std::nullopt);
  EXPECT_EQ(s[0].borders.top, (model_sheet::BorderSide{BorderStyle::Thin, Color::auto_()}));
  // The style "none" gives the same result as the empty right element: no side at all.
  EXPECT_EQ(s[0].borders.bottom, std::nullopt);
  // A diagonal line needs both its style and a direction flag. Only diagonalDown is set, so the
  // upward one stays empty.
  EXPECT_EQ(s[1].borders.diagonal_down, (model_sheet::BorderSide{BorderStyle::Thin, Color::auto_()}));
  EXPECT_EQ(s[1].borders.diagonal_up, std::nullopt);
  // Here the diagonal has a style but no direction flag, so nothing is drawn and the borders count
  // as default.
  EXPECT_TRUE(s[2].borders.is_default());
  // Border 5 is not in the list; the style simply has no borders.
  EXPECT_TRUE(s[3].borders.is_default());
}

// The palette comes after the fonts that refer to it, so indexed colours cannot be settled for
// good while the fonts are being read in file order.
TEST(Styles, AlignmentProtectionAndPalette) {
  auto r = read(
      "<styleSheet><fonts><font/><font><color indexed=\"1\"/></font><font><color indexed=\"5\"/></font>"
      "<font><color indexed=\"64\"/></font></fonts><cellXfs>"
      "<xf><alignment horizontal=\"general\" vertical=\"bottom\" wrapText=\"0\" indent=\"0\" textRotation=\"255\"/>"
      "<protection locked=\"1\" hidden=\"0\"/></xf>"
      "<xf><alignment horizontal=\"centerContinuous\" vertical=\"distributed\" wrapText=\"1\" indent=\"300\" "
      "textRotation=\"135\"/><protection locked=\"0\" hidden=\"1\"/></xf>"
      "<xf fontId=\"1\"/><xf fontId=\"2\"/><xf fontId=\"3\"/></cellXfs>"
      "<colors><indexedColors><rgbColor rgb=\"FF010101\"/><rgbColor rgb=\"FF020202\"/></indexedColors></colors>"
      "</styleSheet>");
  const auto& s = r.styles.styles;
  ASSERT_EQ(s.size(), 5u);
  // Values that spell out the defaults reduce to a default alignment, and a rotation of 255 leaves
  // nothing behind either.
  EXPECT_TRUE(s[0].alignment.is_default());
  EXPECT_EQ(s[0].protection, model_sheet::Protection{});
  // centerContinuous and distributed have no counterpart here and both become Center.
  EXPECT_EQ(s[1].alignment.horizontal, model_sheet::HAlign::Center);
  EXPECT_EQ(s[1].alignment.vertical, model_sheet::VAlign::Center);
  EXPECT_EQ(s[1].alignment.wrap_text, true);
  // An indent of 300 is capped at 255 and does not wrap around.
  EXPECT_EQ(s[1].alignment.indent, 255);
  // File rotations above 90 point downwards and are read as 90 minus the value: 90 - 135 = -45.
  EXPECT_EQ(s[1].alignment.text_rotation, -45);
  EXPECT_EQ(s[1].protection.locked, false);
  EXPECT_EQ(s[1].protection.hidden, true);
  // Palette indexes start at zero, so index 1 is the second entry, 020202.
  EXPECT_EQ(s[2].font.color, Color::rgb(2, 2, 2));
  // The file's palette replaces the standard one whole: index 5 lies past its two entries and
  // gives no colour. Index 64, next, is the automatic colour and does not depend on the palette.
  EXPECT_EQ(s[3].font.color, std::nullopt);
  EXPECT_EQ(s[4].font.color, Color::auto_());
}

// All elements carry a prefix, and some names occur in places that must not count: an xf under
// cellStyleXfs and a dxfs list inside extLst.
TEST(Styles, KeptTreesAndSkippedElements) {
  auto r = read(
      "<x:styleSheet xmlns:x=\"m\"><x:cellStyleXfs><x:xf fontId=\"9\"/></x:cellStyleXfs><x:cellXfs><x:xf/></x:cellXfs>"
      "<x:dxfs count=\"1\"><x:dxf><x:font><x:b/></x:font></x:dxf></x:dxfs>"
      "<x:tableStyles defaultTableStyle=\"TableStyleDark3\"><x:tableStyle name=\"Mine\"/></x:tableStyles>"
      "<x:extLst><x:ext><x:dxfs><x:dxf/><x:dxf/></x:dxfs></x:ext></x:extLst></x:styleSheet>");
  // Only the xf under cellXfs makes a style.
  EXPECT_EQ(r.styles.styles.size(), 1u);
  ASSERT_EQ(r.styles.dxfs.size(), 1u);  // not the extension's two
  EXPECT_EQ(r.styles.dxfs[0].bold, true);
  ASSERT_TRUE(r.styles.table_styles_tree.has_value());
  // The tableStyles element is kept as a tree, whose children are still found by local name
  // despite the prefix.
  EXPECT_EQ(r.styles.table_styles_tree->child("tableStyle")->attr("name"), "Mine");
  EXPECT_EQ(r.styles.default_table_style, "TableStyleDark3");
  auto bad = st::parse_styles("<styleSheet><dxfs><dxf></dxfs></styleSheet>", "/xl/styles.xml", {});
  ASSERT_FALSE(bad.has_value());
  // Checks only the start of the message, which names the part; the parser's own wording after it
  // may change.
  EXPECT_EQ(bad.error().text().rfind("xml error in /xl/styles.xml: ", 0), 0u);
}


// Runs the reader over real workbooks, where the requirement is that each styles part parses and
// yields at least one style; exact values are left to the tests above.
TEST(Styles, EveryCorpusStylesPartReads) {
  ASSERT_FALSE(corpus::workbooks().empty()) << corpus::kMissing;
  std::size_t parts = 0, dxfs = 0;
  for (const auto& path : corpus::workbooks()) {
    const std::string bytes = corpus::bytes_of(path);
    auto pkg = fmt_ooxml::Package::open(bytes);
    ASSERT_TRUE(pkg.has_value());
    for (const auto& [name, part] : pkg->parts()) {
      // Finds the part by its content type, because its name inside the package is not fixed.
      if (!part.content_type.ends_with("styles+xml")) continue;
      auto s = st::parse_styles(part.data, name.str(), [](fmt_xlsx::warn::Note) {});
      ASSERT_TRUE(s.has_value()) << path << ": " << s.error().text();
      EXPECT_FALSE(s->styles.empty()) << path;
      // Counted before the skip below, so parts without differential formats are included in the
      // total.
      ++parts;
      // The differential formats survive a save and a second load.
      if (s->dxfs.empty()) continue;
      dxfs += s->dxfs.size();
      // Writes the formats beside an empty style table, so that whatever comes back can only be
      // due to the dxfs and the default font passed in.
      auto back = st::parse_styles(st::write_styles_with_dxfs(model_sheet::StyleTable{}, s->default_font, s->dxfs),
                                   "/xl/styles.xml", {});
      ASSERT_TRUE(back.has_value()) << path;
      EXPECT_EQ(back->dxfs, s->dxfs) << path;
    }
  }
  // Guards against an empty pass: if parts were no longer recognised, the loop would check nothing
  // and still succeed.
  EXPECT_GT(parts, 900u);
  EXPECT_GT(dxfs, 0u);
}

}  // namespace
