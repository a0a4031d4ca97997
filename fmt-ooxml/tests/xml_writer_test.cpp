// Tests of XmlOut: the declaration, the element forms, escaping and
// filtering exactly, and that what it writes reads back.
#include "fmt_ooxml/xml.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

namespace xml = fmt_ooxml::xml;

constexpr std::string_view kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

std::string body(xml::XmlOut&& out) {
  std::string s = std::move(out).finish();
  EXPECT_EQ(s.substr(0, kDecl.size()), kDecl);
  return s.substr(kDecl.size());
}

TEST(XmlOut, DeclarationAlone) {
  xml::XmlOut out;
  const std::string s = std::move(out).finish();
  EXPECT_EQ(s, kDecl);
  EXPECT_EQ(s.size(), 57u);
}

TEST(XmlOut, ElementForms) {
  xml::XmlOut out;
  out.start("worksheet", {{"xmlns", "urn:main"}, {"xmlns:r", "urn:r"}});
  out.empty("c", {{"r", "A1"}, {"t", "s"}});
  out.text_el("t", {}, "a<b & \"c\"");
  out.text_el("v", {}, "");
  out.raw("<kept x='1'/>");
  const xml::Head head = xml::XmlOut::el("f", {{"t", "shared"}, {"si", "0"}});
  out.text_el(head, "A1+1");
  out.empty(head);
  out.start(head);
  out.end("f");
  out.end("worksheet");
  EXPECT_EQ(body(std::move(out)),
            "<worksheet xmlns=\"urn:main\" xmlns:r=\"urn:r\"><c r=\"A1\" t=\"s\"/><t>a&lt;b &amp; \"c\"</t><v></v>"
            "<kept x='1'/><f t=\"shared\" si=\"0\">A1+1</f><f t=\"shared\" si=\"0\"/><f t=\"shared\" si=\"0\"></f>"
            "</worksheet>");
}

TEST(XmlOut, EscapingAndFiltering) {
  struct E {
    std::string_view in;
    std::string_view attr;
    std::string_view text;
  };
  const E cases[] = {
      {"plain", "plain", "plain"},
      {"&<>", "&amp;&lt;&gt;", "&amp;&lt;&gt;"},
      {"\"'", "&quot;&apos;", "\"'"},
      {"a\tb", "a&#9;b", "a\tb"},
      {"a\nb", "a&#10;b", "a\nb"},
      {"a\rb", "a&#13;b", "a&#13;b"},
      {"a\x01" "b\x1F" "c", "abc", "abc"},
      {std::string_view("a\0b", 3), "ab", "ab"},
      {"a\xEF\xBF\xBF" "b\xEF\xBF\xBE" "c", "abc", "abc"},       // U+FFFF, U+FFFE dropped
      {"\xEF\xBF\xBD\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80", "\xEF\xBF\xBD\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80",
       "\xEF\xBF\xBD\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80"},  // U+FFFD, U+D7FF, U+E000, U+10000 kept
      {"x\x7F", "x\x7F", "x\x7F"},
      {"bad\xC3", "bad\xEF\xBF\xBD", "bad\xEF\xBF\xBD"},  // ill-formed UTF-8 as U+FFFD
  };
  for (const E& c : cases) {
    std::string a;
    xml::append_attr_value(a, c.in);
    EXPECT_EQ(a, c.attr) << c.in;
    std::string t;
    xml::append_char_data(t, c.in);
    EXPECT_EQ(t, c.text) << c.in;
  }
  EXPECT_EQ(xml::xml_safe("a\x01\t\n\r<&\xEF\xBF\xBF" "b"), "a\t\n\r<&b");
}

TEST(XmlOut, WrittenTextReadsBack) {
  const std::string_view texts[] = {"a<b>&c", " lead and trail ", "line\nfeed\r\nand\rcr", "tab\there",
                                    "quotes \" and '", "\xE2\x82\xAC \xF0\x9F\x98\x80", "]]>"};
  for (const std::string_view s : texts) {
    xml::XmlOut out;
    out.start("r", {{"v", s}});
    out.text(s);
    out.end("r");
    const std::string bytes = std::move(out).finish();
    auto r = xml::parse(bytes, "/t.xml");
    ASSERT_TRUE(r.has_value()) << s;
    EXPECT_EQ(r->attr("v"), s);
    EXPECT_EQ(r->text(), s);
  }
}

}  // namespace
