// Tests of "[Content_Types].xml": reading, lookups, regeneration, the exact
// serialized form.
#include "fmt_ooxml/content_types.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using fmt_ooxml::ContentTypes;
using fmt_ooxml::PartName;
namespace ct = fmt_ooxml::content_types;

// Expects a valid part name, one that starts with '/': the result of make is dereferenced without
// a check.
PartName name(std::string_view s) { return *PartName::make(s); }

// Part of the exact bytes to_xml must produce, including the carriage return and line feed after
// the declaration.
constexpr std::string_view kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// Flattens a parse result into one string so that a table can hold successes and failures alike.
// Defaults come first, then overrides, then skip reasons, each in stored order; an error yields
// its message alone.
std::string parsed(std::string_view body) {
  auto r = ContentTypes::parse(body);
  if (!r) return r.error().text();
  std::string out;
  for (const auto& d : r->defaults) out += "D(" + d.extension + "," + d.content_type + ")";
  for (const auto& o : r->overrides) out += "O(" + o.part_name.str() + "," + o.content_type + ")";
  for (const auto& why : r->skipped) out += "skipped(" + why + ")";
  return out;
}

// The two kinds of entry fail differently: a Default that lacks an attribute fails the whole
// parse, while a bad Override is noted in `skipped` and reading goes on. An attribute with an
// undefined entity such as &nbsp; counts as absent. Namespace prefixes are ignored on elements and
// attributes. In the last case, "<Types><x>" is ten characters long, so the stray end tag is
// reported at column 11.
TEST(ContentTypes, Parse) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"<Types><Default Extension=\"xml\" ContentType=\"a\"/><Override PartName=\"/x.bin\" ContentType=\"b\"/></Types>",
       "D(xml,a)O(/x.bin,b)"},
      {"<ct:Types xmlns:ct=\"u\"><ct:Default ct:Extension=\"png\" ContentType=\"image/png\"/></ct:Types>",
       "D(png,image/png)"},
      {"<Types><default Extension=\"a\" ContentType=\"b\"/><x><Default Extension=\"in\" ContentType=\"c\"/></x></Types>",
       "D(in,c)"},  // nesting not examined, names case-sensitive
      {"<Types><Default Extension=\"a&amp;b\" ContentType=\"&quot;t&quot;\"/></Types>", "D(a&b,\"t\")"},
      {"<Types/>", ""},
      {"<Types><Default Extension=\"a\"/></Types>",
       "malformed [Content_Types].xml: Default without Extension/ContentType"},
      {"<Types><Default Extension=\"&nbsp;\" ContentType=\"b\"/></Types>",
       "malformed [Content_Types].xml: Default without Extension/ContentType"},
      // An Override that names no part is passed by; the rest is read.
      {"<Types><Override ContentType=\"b\"/><Override PartName=\"/a.xml\" ContentType=\"c\"/></Types>",
       "O(/a.xml,c)skipped(Override without PartName/ContentType)"},
      {"<Types><Override PartName=\"/a.xml\"/></Types>", "skipped(Override without PartName/ContentType)"},
      {"<Types><Override PartName=\"xl/a.xml\" ContentType=\"b\"/></Types>",
       "skipped(invalid part name \"xl/a.xml\": must start with '/')"},
      {"<Types><x></Types>",
       "xml error in [Content_Types].xml: mismatched end tag: expected `</x>`, found `</Types>` at line 1, column 11"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(parsed(in), want) << in;
}

// Extensions and part names match without regard to case, and of two Defaults for one extension
// the first wins: "XML" answers for b.xml before "xml" does. A name with no extension, or with an
// unlisted one, has no type.
TEST(ContentTypes, Lookups) {
  auto r = ContentTypes::parse(
      "<Types><Default Extension=\"XML\" ContentType=\"first\"/><Default Extension=\"xml\" ContentType=\"second\"/>"
      "<Default Extension=\"png\" ContentType=\"image/png\"/>"
      "<Override PartName=\"/xl/Workbook.xml\" ContentType=\"main\"/></Types>");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->get(name("/a/b.xml")), "first");
  EXPECT_EQ(r->get(name("/xl/media/image1.PNG")), "image/png");
  EXPECT_EQ(r->get(name("/xl/workbook.xml")), "main");  // an Override beats a Default
  EXPECT_EQ(r->get(name("/xl/noext")), std::nullopt);
  EXPECT_EQ(r->get(name("/xl/a.emf")), std::nullopt);
  EXPECT_EQ(r->default_for("Png"), "image/png");
}

// An Override is written just for a part whose type its extension's Default doesn't already give.
// item1.xml matches the xml Default and gets none; the workbook differs from it; the png has no
// Default, and none is created for it, so it gets an Override.
TEST(ContentTypes, RegenerateAndWrite) {
  const PartName wb = name("/xl/workbook.xml");
  const PartName item = name("/customXml/item1.xml");
  const PartName img = name("/xl/media/image1.png");
  // Entries point at the names above, which must outlive the call to regenerate.
  const ct::TypedPart parts[] = {
      {&wb, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"},
      {&item, "application/xml"},
      {&img, "image/png"},
  };
  const ContentTypes fresh = ContentTypes::regenerate({}, parts);
  EXPECT_EQ(fresh.to_xml(),
            std::string(kHead) +
                "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                "<Override PartName=\"/xl/workbook.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                "<Override PartName=\"/xl/media/image1.png\" ContentType=\"image/png\"/></Types>");

  const ct::TypedPart text_xml[] = {{&item, "text/xml"}};
  // A Default handed in is kept with its spelling and type: "RELS" already covers rels, so just
  // xml is appended after it. The item's text/xml now differs from the xml Default and so needs an
  // Override.
  const ContentTypes kept = ContentTypes::regenerate({{"RELS", "x"}}, text_xml);
  ASSERT_EQ(kept.defaults.size(), 2u);
  EXPECT_EQ(kept.defaults[0], (ct::DefaultEntry{"RELS", "x"}));
  EXPECT_EQ(kept.defaults[1], (ct::DefaultEntry{"xml", "application/xml"}));
  ASSERT_EQ(kept.overrides.size(), 1u);
  EXPECT_EQ(kept.overrides[0].content_type, "text/xml");

  // The rels and xml Defaults are present even for a package with no parts.
  EXPECT_EQ(ContentTypes::regenerate({}, {}).to_xml(),
            std::string(kHead) +
                "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
}

TEST(ContentTypes, EscapedValuesReadBack) {
  ContentTypes t;
  // The carriage return has to be written as &#13;, since an XML parser normalizes a literal one
  // in an attribute and the value would not read back the same.
  t.defaults.push_back({"a&b\"c", "t<y>'pe'\r"});
  t.overrides.push_back({name("/x&y.bin"), "q\"uote"});
  const std::string xml = t.to_xml();
  // Checks the escaped text itself, because a round trip alone would also pass if writer and
  // reader shared the same mistake.
  EXPECT_NE(xml.find("Extension=\"a&amp;b&quot;c\" ContentType=\"t&lt;y&gt;&apos;pe&apos;&#13;\""),
            std::string::npos);
  auto back = ContentTypes::parse(xml);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, t);
}

}  // namespace
