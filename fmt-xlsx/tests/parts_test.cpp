// Tests of shared strings, colour elements and protection elements.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fmt_xlsx/color.h"
#include "fmt_xlsx/protection.h"
#include "fmt_xlsx/shared_strings.h"

namespace {

using core_model::Color;
using core_model::ThemeColorSlot;
namespace styles = fmt_xlsx::styles;
namespace prot = fmt_xlsx::protection;

// Writers put this declaration ahead of their root element. The helpers below cut it off by length
// alone, so only the shared string test compares its text.
constexpr std::string_view kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// Flattens a parsed table into one comparable string. The brackets keep empty entries visible:
// three entries "a", "" and "" give "[a][][]", not just "a". A failed parse comes back as "ERR "
// plus its message, so errors fit the same case table.
std::string sst(std::string_view body) {
  auto r = fmt_xlsx::read::parse_sst(body, "/xl/sharedStrings.xml");
  if (!r) return "ERR " + r.error().text();
  std::string out;
  for (const auto& s : *r) out += "[" + s + "]";
  return out;
}

// Text counts only inside a `t` of an `si`, with rich runs joined and phonetic `rPh` text left
// out. CRLF becomes LF, an unknown entity such as `&nbsp;` vanishes, and `_x0041_` decodes to "A".
// A wrong end tag is an error, placed where that tag starts: 32 characters precede `</sst>`, hence
// column 33. Input that merely stops inside an entry is no error, but the open entry is dropped.
TEST(SharedStrings, Read) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"<sst><si><t>a</t></si><si/><si><t></t></si></sst>", "[a][][]"},
      {"<sst><si><r><rPr><b/></rPr><t>Hel</t></r><r><t>lo</t></r><rPh><t>ignored</t></rPh></si></sst>", "[Hello]"},
      {"<sst><si><t xml:space=\"preserve\">  a  </t></si><si><t>  b </t></si></sst>", "[  a  ][  b ]"},
      {"<sst><si><t>1&#10;2\r\n3</t></si></sst>", "[1\n2\n3]"},
      {"<sst><si><t>x&nbsp;y</t></si><si><t>A&amp;B</t></si></sst>", "[xy][A&B]"},
      {"<sst><si><t>_x0041_</t></si></sst>", "[A]"},
      {"<x:sst xmlns:x=\"m\"><x:si><x:t>p</x:t></x:si></x:sst>", "[p]"},
      {"<sst><si>outside<t>in</t><![CDATA[no]]></si></sst>", "[in]"},
      {"<sst><si><t>a<![CDATA[<b>]]></t></si></sst>", "[a<b>]"},
      {"<sst><t>no entry</t><si><t>x</t></sst>", "ERR xml error in /xl/sharedStrings.xml: mismatched end tag: "
                                                  "expected `</si>`, found `</sst>` at line 1, column 33"},
      {"<sst><si><t>unfinished", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(sst(in), want) << in;
}

// Eight calls with "b" given twice make count 8 and uniqueCount 7. An index is the position of a
// text's first appearance, and case matters, so "B" gets its own.
TEST(SharedStrings, InternAndWrite) {
  fmt_xlsx::write::SharedStrings t;
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(t.intern("b"), 0u);
  EXPECT_EQ(t.intern("a"), 1u);
  EXPECT_EQ(t.intern("b"), 0u);
  EXPECT_EQ(t.intern("B"), 2u);
  // A leading space or a line feed makes the writer add xml:space="preserve"; the single inner
  // space of "two words" does not.
  t.intern(" lead");
  t.intern("two words");
  t.intern("line\nfeed");
  t.intern("ctl\x01");
  EXPECT_EQ(t.to_xml(), std::string(kDecl) +
                            "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"8\" "
                            "uniqueCount=\"7\"><si><t>b</t></si><si><t>a</t></si><si><t>B</t></si>"
                            "<si><t xml:space=\"preserve\"> lead</t></si><si><t>two words</t></si>"
                            "<si><t xml:space=\"preserve\">line\nfeed</t></si><si><t>ctl_x0001_</t></si></sst>");
  // Reading the output back must undo the `_x0001_` escape and keep the leading space, in the same
  // index order.
  auto back = fmt_xlsx::read::parse_sst(t.to_xml(), "/xl/sharedStrings.xml");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, t.strings());
}

// The intern table against the plain meaning of interning (the first
// position a text was given, a new one at the end), over many texts that
// collide in every way a short text can: through several growths of the
// table, with repeats, prefixes and the empty text.
TEST(SharedStrings, InternMatchesFirstSeenPositions) {
  fmt_xlsx::write::SharedStrings t;
  std::map<std::string, std::uint32_t> first;
  std::vector<std::string> order;
  std::uint32_t x = 7;
  for (int i = 0; i < 60000; ++i) {
    // Unsigned arithmetic wraps at 32 bits, and the fixed seed makes each run use the same
    // sequence, so a failing i can be reproduced.
    x = x * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so they are shifted out before
    // reducing to 0..4999.
    const std::uint32_t n = (x >> 8) % 5000;
    // Multiples of 7 all become the empty text. The others may end in one or two spaces: 3 gives
    // "t3", a prefix of the "t30" that 30 gives, while 5 gives "t5" and two spaces. At most 4286
    // distinct texts arise, so most of the 60000 calls are repeats.
    std::string text = n % 7 == 0 ? std::string() : "t" + std::to_string(n) + std::string(n % 3, ' ');
    // The size of `order` is the next free position. For a text already present, emplace leaves
    // the stored position alone, and that is the one expected.
    const auto [it, added] = first.emplace(text, static_cast<std::uint32_t>(order.size()));
    if (added) order.push_back(text);
    ASSERT_EQ(t.intern(text), it->second) << i;
  }
  EXPECT_EQ(t.strings(), order);
  EXPECT_EQ(t.count(), 60000u);
}

// Reads one element through both the token stream and the parsed tree and expects the two to
// agree, so each reading case below covers both paths.
std::optional<Color> color(const std::string& doc) {
  codec::xml::Tokenizer tokens(doc);
  auto tag = tokens.next();
  auto streamed = styles::color_of_el(*tag);
  auto tree = fmt_ooxml::xml::parse(doc, "/t.xml");
  EXPECT_TRUE(tree.has_value());
  EXPECT_EQ(styles::color_of_dom(*tree), streamed) << doc;
  return streamed;
}

TEST(Colors, Reading) {
  using core_model::Rgb;
  // A valid theme index wins over rgb. Index 12 is past the last slot, 11, so the next case falls
  // back to rgb, and the one after has nothing left to use.
  EXPECT_EQ(color("<c theme=\"4\" rgb=\"FF00FF00\"/>"), Color::theme(ThemeColorSlot::Accent1));
  EXPECT_EQ(color("<c theme=\"12\" rgb=\"FF112233\"/>"), Color::rgb(0x11, 0x22, 0x33));
  EXPECT_EQ(color("<c theme=\"12\"/>"), std::nullopt);
  EXPECT_EQ(color("<c rgb=\"#ff8000\"/>"), Color::rgb(0xFF, 0x80, 0x00));
  // The leading alpha pair, 80 here, is discarded. Six digits after a "#" also work, but the
  // three-digit short form is refused.
  EXPECT_EQ(color("<c rgb=\"80FF8000\"/>"), Color::rgb(0xFF, 0x80, 0x00));
  EXPECT_EQ(color("<c rgb=\"F80\"/>"), std::nullopt);
  EXPECT_EQ(color("<c indexed=\"10\"/>"), Color::rgb(0xFF, 0, 0));
  // Indexes 64 and 65 lie just past the 64-entry palette and mean the automatic colour.
  EXPECT_EQ(color("<c indexed=\"64\"/>"), Color::auto_());
  EXPECT_EQ(color("<c indexed=\"65\"/>"), Color::auto_());
  EXPECT_EQ(color("<c indexed=\"66\"/>"), std::nullopt);
  // Unlike a bad theme index, a bad palette index ends the search: auto="1" is not consulted.
  EXPECT_EQ(color("<c indexed=\"66\" auto=\"1\"/>"), std::nullopt);
  EXPECT_EQ(color("<c auto=\"1\"/>"), Color::auto_());
  EXPECT_EQ(color("<c auto=\"0\"/>"), std::nullopt);
  EXPECT_EQ(color("<c auto=\"yes\"/>"), std::nullopt);
  EXPECT_EQ(color("<c tint=\"0.5\"/>"), std::nullopt);
  EXPECT_EQ(color("<c theme=\"1\" tint=\"-0.25\"/>"), Color::theme(ThemeColorSlot::Dark1, -0.25));
  EXPECT_EQ(color("<c theme=\" 3 \"/>"), Color::theme(ThemeColorSlot::Dark2));
  EXPECT_EQ(color("<c/>"), std::nullopt);
  const auto pal = styles::default_palette();
  // Stops the test on a wrong size, since the checks below index up to 63.
  ASSERT_EQ(pal.size(), 64u);
  EXPECT_EQ(pal[16], (Rgb{0x80, 0, 0}));
  EXPECT_EQ(pal[22], (Rgb{0xC0, 0xC0, 0xC0}));
  EXPECT_EQ(pal[23], (Rgb{0x80, 0x80, 0x80}));
  EXPECT_EQ(pal[55], (Rgb{0x96, 0x96, 0x96}));
  EXPECT_EQ(pal[63], (Rgb{0x33, 0x33, 0x33}));
  // Both directions must agree for all twelve indexes. The order is not dark first: index 0 is
  // Light1 and 1 is Dark1.
  for (std::uint32_t i = 0; i < 12; ++i) {
    EXPECT_EQ(styles::theme_index_of_slot(styles::theme_slot_of_index(i)), i);
  }
}

TEST(Colors, Writing) {
  // `finish` is called on an rvalue and ends the writer's use, so each call builds a new one.
  auto written = [](const Color& c) {
    fmt_ooxml::xml::XmlOut out;
    styles::color_el(out, "color", c);
    return std::move(out).finish().substr(kDecl.size());
  };
  EXPECT_EQ(written(Color::theme(ThemeColorSlot::Light1)), "<color theme=\"0\"/>");
  EXPECT_EQ(written(Color::theme(ThemeColorSlot::Dark1, -0.25)), "<color theme=\"1\" tint=\"-0.25\"/>");
  // A tiny tint must come out in plain decimals, without an exponent. A zero tint, as in the first
  // case, is omitted.
  EXPECT_EQ(written(Color::theme(ThemeColorSlot::Accent2, -1e-7)), "<color theme=\"5\" tint=\"-0.0000001\"/>");
  EXPECT_EQ(written(Color::rgb(0x1F, 0x49, 0x7D)), "<color rgb=\"FF1F497D\"/>");
  EXPECT_EQ(written(Color::auto_()), "<color auto=\"1\"/>");
}

// Reads an element and writes it again, so the result shows what survived reading. `read`, if
// given, also receives the parsed value.
std::string sheet_round_trip(const std::string& doc, prot::SheetProtection* read = nullptr) {
  codec::xml::Tokenizer tokens(doc);
  auto tag = tokens.next();
  const auto p = prot::sheet_protection_of(*tag);
  if (read) *read = p;
  fmt_ooxml::xml::XmlOut out;
  prot::sheet_protection_xml(out, p);
  return std::move(out).finish().substr(kDecl.size());
}

TEST(Protection, SheetElements) {
  prot::SheetProtection p;
  // Attributes at their defaults are not written. `format_cells` defaults to true, which is why
  // formatCells appears below only as "0".
  EXPECT_EQ(sheet_round_trip("<sheetProtection/>", &p), "<sheetProtection/>");
  EXPECT_EQ(p, prot::default_sheet_protection());
  EXPECT_FALSE(p.sheet);
  EXPECT_TRUE(p.format_cells);
  // Output follows the writer's own attribute order, and "true" is normalised to "1".
  EXPECT_EQ(sheet_round_trip("<sheetProtection sheet=\"true\" formatCells=\"false\" objects=\"1\" scenarios=\"0\"/>"),
            "<sheetProtection sheet=\"1\" objects=\"1\" formatCells=\"0\"/>");
  EXPECT_EQ(sheet_round_trip("<sheetProtection sheet=\"yes\" sort=\"TRUE\"/>"), "<sheetProtection/>");
  EXPECT_EQ(sheet_round_trip("<sheetProtection password=\"0000\"/>"), "<sheetProtection/>");
  EXPECT_EQ(sheet_round_trip("<sheetProtection password=\"\"/>"), "<sheetProtection/>");
  EXPECT_EQ(sheet_round_trip("<sheetProtection password=\"xyz\"/>"), "<sheetProtection/>");
  // Passwords are read as hexadecimal of at most 16 bits, so 10000 is one too large and is
  // dropped, as is a zero value. "+83" is accepted and padded to 0083.
  EXPECT_EQ(sheet_round_trip("<sheetProtection password=\"10000\"/>"), "<sheetProtection/>");
  EXPECT_EQ(sheet_round_trip("<sheetProtection password=\" cbeb \"/>"), "<sheetProtection password=\"CBEB\"/>");
  EXPECT_EQ(sheet_round_trip("<sheetProtection password=\"+83\"/>"), "<sheetProtection password=\"0083\"/>");
  // An empty hash value discards the whole hashed form, yet the short password beside it is kept.
  // A missing salt, next, discards it too.
  EXPECT_EQ(sheet_round_trip("<sheetProtection algorithmName=\"SHA-512\" hashValue=\"\" saltValue=\"s\" "
                             "password=\"1234\"/>"),
            "<sheetProtection password=\"1234\"/>");
  EXPECT_EQ(sheet_round_trip("<sheetProtection algorithmName=\"SHA-512\" hashValue=\"h\" sheet=\"1\"/>"),
            "<sheetProtection sheet=\"1\"/>");
  // A missing spin count reads as 0 and is then written out. Spaces in the salt are kept, unlike
  // those around the short password.
  EXPECT_EQ(sheet_round_trip("<sheetProtection sort=\"0\" sheet=\"1\" algorithmName=\"SHA-512\" hashValue=\"h==\" "
                             "saltValue=\" s \"/>"),
            "<sheetProtection algorithmName=\"SHA-512\" hashValue=\"h==\" saltValue=\" s \" spinCount=\"0\" "
            "sheet=\"1\" sort=\"0\"/>");
}

TEST(Protection, HugeSpinCountsAreKeptButNeverRun) {
  codec::xml::Tokenizer tokens(
      "<sheetProtection algorithmName=\"SHA-512\" hashValue=\"aGFzaA==\" saltValue=\"c2FsdA==\" "
      "spinCount=\"4294967295\" sheet=\"1\"/>");
  const auto p = prot::sheet_protection_of(*tokens.next());
  ASSERT_TRUE(p.password.hashed.has_value());
  // This is the largest 32-bit unsigned value, so it must be neither clamped nor wrapped.
  EXPECT_EQ(p.password.hashed->spin_count, 4294967295u);
  EXPECT_FALSE(p.password.verify("anything"));  // refused at once, not run
  fmt_ooxml::xml::XmlOut out;
  prot::sheet_protection_xml(out, p);
  EXPECT_NE(std::move(out).finish().find("spinCount=\"4294967295\""), std::string::npos);
}

TEST(Protection, WorkbookElements) {
  auto read = [](const std::string& doc) {
    codec::xml::Tokenizer tokens(doc);
    return prot::workbook_protection_of(*tokens.next());
  };
  // With no lock set and no usable password the element counts as absent; a password of 0000 does
  // not change that.
  EXPECT_EQ(read("<workbookProtection/>"), std::nullopt);
  EXPECT_EQ(read("<workbookProtection lockStructure=\"0\" workbookPassword=\"0000\"/>"), std::nullopt);
  // A hash alone is enough for a result, even with the structure unlocked.
  auto hashed = read("<workbookProtection workbookAlgorithmName=\"SHA-512\" workbookHashValue=\"h\" "
                     "workbookSaltValue=\"s\" workbookSpinCount=\"100000\"/>");
  ASSERT_TRUE(hashed.has_value());
  EXPECT_FALSE(hashed->lock_structure);
  EXPECT_EQ(hashed->password.hashed->spin_count, 100000u);
  auto locked = read("<workbookProtection lockStructure=\"1\" lockWindows=\"true\" workbookPassword=\"ABCD\"/>");
  ASSERT_TRUE(locked.has_value());
  fmt_ooxml::xml::XmlOut out;
  prot::workbook_protection_xml(out, *locked);
  EXPECT_EQ(std::move(out).finish().substr(kDecl.size()),
            "<workbookProtection workbookPassword=\"ABCD\" lockStructure=\"1\" lockWindows=\"1\"/>");
  fmt_ooxml::xml::XmlOut h;
  prot::workbook_protection_xml(h, *hashed);
  EXPECT_EQ(std::move(h).finish().substr(kDecl.size()),
            "<workbookProtection workbookAlgorithmName=\"SHA-512\" workbookHashValue=\"h\" workbookSaltValue=\"s\" "
            "workbookSpinCount=\"100000\"/>");
}

}  // namespace
