// Tests of the styles writer: the exact default part, pooling, number
// formats, alignment and protection forms, and read(write(table)).
#include "fmt_xlsx/styles.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "model_sheet/numfmt/numfmt.h"

namespace {

namespace st = fmt_xlsx::styles;
using core_model::Color;
using core_model::RunProperties;
using model_sheet::CellStyle;
using model_sheet::StyleTable;

// The default font handed to the writer. The size is held in hundredths of a point, so 1100 comes
// out as sz val="11", and the Dark1 slot comes out as theme="1"; the expected strings below rely
// on both.
RunProperties default_font() {
  RunProperties f;
  f.font = core_model::FontFace::named("Calibri");
  f.size = core_model::FontSize{1100};
  f.color = Color::theme(core_model::ThemeColorSlot::Dark1);
  return f;
}

// Puts a format code through the XML layer's attribute escaping, so that an expected string can
// hold a code with quotes or ampersands in the form the part has it.
std::string escaped(std::string_view s) {
  std::string out;
  fmt_ooxml::xml::append_attr_value(out, s);
  return out;
}

// Cuts s from the start of one marker through the end of the other, both included. In "x<a>1</a>y"
// the markers "<a>" and "</a>" are found at 1 and 5, so 5 + 4 - 1 = 8 characters are taken.
// Without the first marker the result is empty; without the second it runs to the end of s.
std::string between(const std::string& s, std::string_view from, std::string_view to) {
  const auto a = s.find(from);
  if (a == std::string::npos) return "";
  const auto b = s.find(to, a);
  return s.substr(a, b == std::string::npos ? std::string::npos : b + to.size() - a);
}

TEST(StylesWriter, DefaultPart) {
  StyleTable table;
  // Compared as one whole string, so the order of the elements and attributes counts too. With
  // nothing interned the part still holds one font, two fills, one border and one cell format.
  EXPECT_EQ(st::write_styles_with_dxfs(table, default_font(), {}),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
            "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<fonts count=\"1\"><font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
            "</fonts><fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
            "patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border><left/><right/><top/><bottom/>"
            "<diagonal/></border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
            "borderId=\"0\"/></cellStyleXfs><cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
            "borderId=\"0\" xfId=\"0\"/></cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
            "builtinId=\"0\"/></cellStyles><dxfs count=\"0\"/><tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium2\" "
            "defaultPivotStyle=\"PivotStyleLight16\"/></styleSheet>");
}

TEST(StylesWriter, PoolsFormatsAndForms) {
  StyleTable table;
  CellStyle bold;
  bold.font.bold = true;
  CellStyle bold2 = bold;
  // Differs from bold in the number format alone, so the two need separate cell formats but can
  // share a font.
  bold2.number_format = "0.000";
  CellStyle yellow;
  yellow.fill = model_sheet::Fill::solid(Color::rgb(0xFF, 0xFF, 0));
  CellStyle gray;
  // Has the pattern of the second default fill, but as a style's own fill it is written as a
  // further entry, with its unset colours spelled out as indexed 64 and 65.
  gray.fill = model_sheet::Fill::pattern({model_sheet::PatternType::Gray125, std::nullopt, std::nullopt});
  CellStyle same_code;
  // Repeats the code of bold2. Both must end up under id 164, which leaves 165 for the next custom
  // code.
  same_code.number_format = "0.000";
  CellStyle other_code;
  other_code.number_format = "#,##0.0;[Red]-0";
  CellStyle builtin5;
  builtin5.number_format = std::string(*model_sheet::numfmt::builtin_code(5));
  CellStyle rot;
  rot.alignment.text_rotation = -45;
  // False is not the same as unset here: it is written as wrapText="0", and the unlocked
  // protection likewise as locked="0".
  rot.alignment.wrap_text = false;
  rot.protection.locked = false;
  CellStyle shrink;
  shrink.alignment.shrink_to_fit = false;
  CellStyle diag;
  diag.borders.diagonal_up = model_sheet::BorderSide{model_sheet::BorderStyle::Thin, Color::rgb(1, 2, 3)};
  diag.borders.diagonal_down = model_sheet::BorderSide{model_sheet::BorderStyle::Thick, Color::auto_()};
  for (const CellStyle* s : {&bold, &bold2, &yellow, &gray, &same_code, &other_code, &builtin5, &rot, &shrink, &diag}) {
    table.intern(*s);
  }
  const std::string xml = st::write_styles_with_dxfs(table, default_font(), {});
  EXPECT_NE(xml.find("<fonts count=\"2\">"), std::string::npos);  // both bold styles share font 1
  EXPECT_NE(xml.find("<font><b/><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"),
            std::string::npos);
  EXPECT_NE(xml.find("<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/><bgColor indexed=\"64\"/>"
                     "</patternFill></fill><fill><patternFill patternType=\"gray125\"><fgColor indexed=\"64\"/>"
                     "<bgColor indexed=\"65\"/></patternFill></fill>"),
            std::string::npos);
  // Custom codes are numbered from 164 in the order they were interned. The built-in code keeps
  // its id 5 and is listed as well, which makes three entries for four styles with a number
  // format.
  EXPECT_EQ(between(xml, "<numFmts", "</numFmts>"),
            "<numFmts count=\"3\"><numFmt numFmtId=\"5\" formatCode=\"" + escaped(*model_sheet::numfmt::builtin_code(5)) +
                "\"/><numFmt numFmtId=\"164\" formatCode=\"0.000\"/><numFmt numFmtId=\"165\" "
                "formatCode=\"#,##0.0;[Red]-0\"/></numFmts>");
  EXPECT_NE(xml.find("<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyAlignment=\"1\" "
                     "applyProtection=\"1\"><alignment wrapText=\"0\" textRotation=\"135\"/><protection locked=\"0\"/></xf>"),
            std::string::npos);
  // The style whose only setting is shrink_to_fit = false: the format is flagged as having an
  // alignment, yet no alignment element is written.
  EXPECT_NE(xml.find("<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyAlignment=\"1\"></xf>"),
            std::string::npos);
  // The element has one diagonal line for both directions. With a thin upward and a thick downward
  // side, both flags are set and the upward side's style and colour are the ones written.
  EXPECT_NE(xml.find("<border diagonalUp=\"1\" diagonalDown=\"1\"><left/><right/><top/><bottom/><diagonal style=\"thin\">"
                     "<color rgb=\"FF010203\"/></diagonal></border>"),
            std::string::npos);
}

// Built-in ids that readers show in their own locale (currency, accounting,
// short dates) are spelled out; the others are left to the id alone.
TEST(StylesWriter, LocaleDependentBuiltinsCarryTheirCodes) {
  const std::set<std::uint16_t> spelled{5, 6, 7, 8, 14, 15, 16, 17, 22, 37, 38, 39, 40, 41, 42, 43, 44};
  for (std::uint16_t id = 1; id <= 49; ++id) {
    const auto code = model_sheet::numfmt::builtin_code(id);
    if (!code || model_sheet::numfmt::builtin_id(*code) != id) continue;  // ids that only stand in for others
    SCOPED_TRACE(id);
    StyleTable table;
    CellStyle s;
    s.number_format = std::string(*code);
    table.intern(s);
    const std::string xml = st::write_styles_with_dxfs(table, default_font(), {});
    const std::string entry = "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"" + escaped(*code) + "\"/>";
    // Compares two truth values, so the test fails both when a listed id lacks its code and when
    // another id is spelled out needlessly.
    EXPECT_EQ(xml.find(entry) != std::string::npos, spelled.contains(id)) << xml;
    EXPECT_NE(xml.find("<xf numFmtId=\"" + std::to_string(id) + "\""), std::string::npos);
  }
}

// Downward angles are stored as 90 plus their size, so -45 becomes 135. Angles past a quarter turn
// are limited first: 120 becomes 90, and -120 becomes -90, which is stored as 180.
TEST(StylesWriter, RotationForms) {
  for (const auto& [r, want] : std::initializer_list<std::pair<int, std::string_view>>{
           {-45, "135"}, {120, "90"}, {-120, "180"}, {45, "45"}}) {
    StyleTable table;
    CellStyle s;
    s.alignment.text_rotation = static_cast<std::int16_t>(r);
    table.intern(s);
    const std::string xml = st::write_styles_with_dxfs(table, default_font(), {});
    EXPECT_NE(xml.find("textRotation=\"" + std::string(want) + "\""), std::string::npos) << r;
  }
}

TEST(StylesWriter, ReadOfWriteGivesTheSameStyles) {
  std::mt19937 rng(11);
  StyleTable table;
  for (int i = 0; i < 300; ++i) {
    CellStyle s;
    if (rng() % 2) s.font.bold = true;
    if (rng() % 3 == 0) s.font.italic = true;
    // Sizes run from 8 to 17.5 points in half-point steps. A draw of 6 gives 1100, the default
    // font's own size, which is one of the cases the font adjustment in the loop below is for.
    if (rng() % 4 == 0) s.font.size = core_model::FontSize{static_cast<std::uint32_t>(800 + 50 * (rng() % 20))};
    if (rng() % 4 == 0) s.font.color = Color::rgb(static_cast<std::uint8_t>(rng()), 0x10, 0x20);
    if (rng() % 5 == 0) s.font.font = core_model::FontFace::named("Arial");
    if (rng() % 6 == 0) s.font.underline = core_model::Underline::Double;
    if (rng() % 3 == 0) s.fill = model_sheet::Fill::solid(Color::theme(core_model::ThemeColorSlot::Accent2, -0.25));
    if (rng() % 7 == 0) {
      s.fill = model_sheet::Fill::pattern({model_sheet::PatternType::DarkGrid, Color::rgb(1, 1, 1), std::nullopt});
    }
    if (rng() % 3 == 0) s.borders.left = model_sheet::BorderSide{model_sheet::BorderStyle::Medium, Color::auto_()};
    if (rng() % 4 == 0) s.number_format = "0." + std::string(1 + rng() % 4, '0');
    if (rng() % 5 == 0) s.alignment.horizontal = model_sheet::HAlign::Right;
    // The remainder is unsigned, so it is made an int before 90 is taken off; the angles then run
    // from -90 to 90.
    if (rng() % 5 == 0) s.alignment.text_rotation = static_cast<std::int16_t>(static_cast<int>(rng() % 181) - 90);
    if (rng() % 6 == 0) s.protection.hidden = true;
    table.intern(s);
  }
  const std::string xml = st::write_styles_with_dxfs(table, default_font(), {});
  auto back = st::parse_styles(xml, "/xl/styles.xml", {});
  ASSERT_TRUE(back.has_value());
  // Styles are matched by index below, so the reader has to return as many as the table holds, in
  // the same order. Equal draws may have been pooled, hence table.len() and not 300.
  ASSERT_EQ(back->styles.size(), table.len());
  for (std::size_t i = 0; i < table.len(); ++i) {
    CellStyle want = table.iter()[i];
    // An explicit rotation of 0 reads back as no rotation at all.
    if (want.alignment.text_rotation == 0) want.alignment.text_rotation.reset();
    // A member equal to the default font's is not a difference: it reads back unset.
    want.font = st::font_diff(back->default_font.merged_with(want.font), back->default_font);
    const CellStyle& got = back->styles[i];
    EXPECT_EQ(got.font, want.font) << i;
    EXPECT_EQ(got.fill, want.fill) << i;
    EXPECT_EQ(got.borders, want.borders) << i;
    EXPECT_EQ(got.alignment, want.alignment) << i;
    EXPECT_EQ(got.number_format, want.number_format) << i;
    EXPECT_EQ(got.protection, want.protection) << i;
    EXPECT_EQ(got.underline_accounting, want.underline_accounting) << i;
  }
}

}  // namespace
