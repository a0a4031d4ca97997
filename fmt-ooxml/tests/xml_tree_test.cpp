// Tests of the element tree: documents and the trees they give, lookups,
// attribute and value helpers on streamed tags, deep trees.
#include "fmt_ooxml/xml.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

namespace xml = fmt_ooxml::xml;

// A compact form of a tree: (prefix:name a=v ...|children) with text in
// square brackets.
std::string dump(const xml::El& e) {
  std::string out = "(" + (e.prefix.empty() ? "" : e.prefix + ":") + e.name;
  for (const auto& [k, v] : e.attrs) out += " " + k + "=" + v;
  if (!e.children.empty()) out += "|";
  for (const xml::Node& n : e.children) {
    if (const xml::El* c = n.element()) {
      out += dump(*c);
    } else {
      out += "[" + n.as_text()->text + "]";
    }
  }
  return out + ")";
}

std::string tree(std::string_view doc) {
  auto r = xml::parse(doc, "/p.xml");
  return r ? dump(*r) : "ERR " + r.error().text();
}

struct Case {
  const char* desc;
  std::string_view doc;
  const char* want;
};

const Case kCases[] = {
    {"text, CDATA, reference and text merge into one node", "<a>x<![CDATA[<y>]]>&amp;z</a>", "(a|[x<y>&z])"},
    {"text around an empty child", "<a> <b/> </a>", "(a|[ ](b)[ ])"},
    {"unknown entity and invalid character reference dropped", "<a>&nbsp;b&#xD800;c</a>", "(a|[bc])"},
    {"a dropped reference alone gives no text node", "<a>&nbsp;</a>", "(a)"},
    {"an empty CDATA section gives an empty text node", "<a><b/><![CDATA[]]></a>", "(a|(b)[])"},
    {"an empty CDATA section after text adds nothing", "<a>x<![CDATA[]]></a>", "(a|[x])"},
    {"CR LF and lone CR in text read as LF", "<a>1\r\n2\r3</a>", "(a|[1\n2\n3])"},
    {"literal line feed in an attribute is a space, referenced one stays", "<a v=\"1\n2\" w=\"1&#10;2\"/>",
     "(a v=1 2 w=1\n2)"},
    {"CR LF in an attribute is one space", "<a v=\"1\r\n2\"/>", "(a v=1 2)"},
    {"prefixes split, attributes by local name", "<x:root xmlns:x=\"urn:x\" x:id=\"1\" xmlns=\"d\"/>",
     "(x:root x=urn:x id=1 xmlns=d)"},
    {"a second colon in a name is refused", "<a:b:c d=\"1\"/>",
     "ERR xml error in /p.xml: element name `a:b:c` is not an XML name (a second colon) at line 1, column 2"},
    {"an empty prefix is refused", "<:?/>",
     "ERR xml error in /p.xml: element name `:?` is not an XML name (an empty prefix) at line 1, column 2"},
    {"an attribute name the writer could not put back is refused", "<a b:c:d=\"1\"/>",
     "ERR xml error in /p.xml: attribute name `b:c:d` is not an XML name (a second colon) at line 1, column 4"},
    {"an attribute that cannot be normalized is dropped", "<a b=\"&nbsp;\" c=\"1\" d e=2/>", "(a c=1)"},
    {"duplicate attributes both kept", "<a id=\"1\" id=\"2\"/>", "(a id=1 id=2)"},
    {"two top-level elements: the first wins", "<a/><b/>", "(a)"},
    {"a later top-level element never replaces the root", "<a>1</a><b>2</b>", "(a|[1])"},
    {"text before and after the root dropped", "lead<a/>tail", "(a)"},
    {"comments, instructions, doctype ignored",
     "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"x\">]><!--c--><a><?p?>1<!--c-->2&e;</a>", "(a|[12])"},
    {"invalid UTF-8 in attributes and text becomes U+FFFD", "<a b=\"\xC3\"> \xE9 </a>",
     "(a b=\xEF\xBF\xBD|[ \xEF\xBF\xBD ])"},
    {"invalid UTF-8 in a name is refused", "<a\xFF b=\"1\"></a\xFF>",
     "ERR xml error in /p.xml: element name `a\xEF\xBF\xBD` is not an XML name (a character that cannot be in a name) "
     "at line 1, column 2"},
    {"characters XML cannot hold read as U+FFFD", "<a v=\"1&#1;2\">x&#xFFFE;y</a>",
     "(a v=1\xEF\xBF\xBD" "2|[x\xEF\xBF\xBDy])"},
    {"declaration and comment only", "<?xml version=\"1.0\"?><!-- c -->",
     "ERR malformed /p.xml: no root element"},
    {"empty input", "", "ERR malformed /p.xml: no root element"},
    {"text only", "just text", "ERR malformed /p.xml: no root element"},
    {"the only element never closed", "<a><b/>", "ERR malformed /p.xml: no root element"},
    {"a completed root survives an unclosed second element", "<a/><b>", "(a)"},
    {"mismatched end tag", "<a></b>",
     "ERR xml error in /p.xml: mismatched end tag: expected `</a>`, found `</b>` at line 1, column 4"},
    // The tokenizer refuses an end tag that has no start tag, so the tree
    // never sees one: the whole part fails.
    {"end tag with an empty stack", "<a/></b>",
     "ERR xml error in /p.xml: end tag `</b>` without a start tag at line 1, column 5"},
    {"UTF-16 refused", "\xFE\xFF\0<\0a\0/\0>",
     "ERR xml error in /p.xml: UTF-16 input is not supported (only UTF-8 is read) at line 1, column 1"},
};

TEST(XmlTree, DocumentsAndTheirTrees) {
  for (const Case& c : kCases) EXPECT_EQ(tree(c.doc), c.want) << c.desc;
}

TEST(XmlTree, Lookups) {
  auto r = xml::parse(
      "<r id=\"a\" r:id=\"b\" val=\"v\">t1<x:s><k n=\"1\"><m/></k></x:s>t2<k n=\"2\"/><s/></r>", "/p.xml");
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->attr("id"), "a");  // the first in document order
  EXPECT_EQ(r->attr("r:id"), std::nullopt);
  EXPECT_EQ(r->val(), "v");
  EXPECT_EQ(r->text(), "t1t2");
  ASSERT_NE(r->child("k"), nullptr);
  EXPECT_EQ(r->child("k")->attr("n"), "2");  // direct children only
  ASSERT_NE(r->find("k"), nullptr);
  EXPECT_EQ(r->find("k")->attr("n"), "1");  // pre-order: inside s before the later sibling
  EXPECT_EQ(r->find("r"), nullptr);          // never the element itself
  EXPECT_EQ(r->child("m"), nullptr);
  EXPECT_NE(r->find("m"), nullptr);
  ASSERT_EQ(r->elements().size(), 3u);
  EXPECT_EQ(r->elements()[0]->prefix, "x");
  EXPECT_EQ(r->child("s"), r->elements()[0]);  // matched by local name
}

TEST(XmlTree, StreamedTagHelpers) {
  codec::xml::Tokenizer t("<c x:r=\"A1\" r=\"B2\" s=\"&#49;\" bad=\"&nbsp;\" bad=\"ok\" junk t = 's'/>");
  auto tag = t.next();
  ASSERT_TRUE(tag.has_value());
  std::string scratch;
  EXPECT_EQ(xml::attr_local(*tag, "r", scratch), "A1");
  EXPECT_EQ(xml::attr_local(*tag, "s"), "1");
  EXPECT_EQ(xml::attr_local(*tag, "t"), "s");
  EXPECT_EQ(xml::attr_local(*tag, "bad"), std::nullopt);  // the first match cannot be normalized
  EXPECT_EQ(xml::attr_local(*tag, "junk"), std::nullopt);
  EXPECT_EQ(xml::attr_local(*tag, "none"), std::nullopt);
  const xml::El el = xml::element_of(*tag);
  EXPECT_EQ(dump(el), "(c r=A1 r=B2 s=1 bad=ok t=s)");
}

TEST(XmlTree, BooleansAndIntegers) {
  const std::pair<std::string_view, std::optional<bool>> bools[] = {
      {" 1 ", true},      {"true", true}, {"on", true},           {"0", false},         {"false", false},
      {"off", false},     {"True", {}},   {"", {}},               {"yes", {}},          {"\xC2\xA0" "1", true},
      {"1 0", {}},
  };
  for (const auto& [text, want] : bools) EXPECT_EQ(xml::parse_bool(text), want) << text;
  const std::pair<std::string_view, std::optional<std::int64_t>> ints[] = {
      {"", {}},
      {"+", {}},
      {"-", {}},
      {" 42 ", 42},
      {"+7", 7},
      {"-7", -7},
      {"2.5", 3},
      {"-2.5", -3},
      {"1.4999", 1},
      {"0.5", 1},
      {"1e3", 1000},
      {"1e16", {}},
      {"9000000000000001", 9000000000000001},   // integer path: exact
      {"9000000000000001.0", {}},               // float path: above 9e15
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"12345678901234567890", {}},
      {"abc", {}},
      {"+-1", {}},
      {"inf", {}},
      {"nan", {}},
      {"0x10", {}},
      {"1 2", {}},
  };
  for (const auto& [text, want] : ints) EXPECT_EQ(xml::parse_i64(text), want) << text;
}

TEST(XmlTree, DeepTreesCopyAndDestroyWithoutRecursion) {
  constexpr std::size_t kDepth = 300'000;
  std::string doc;
  for (std::size_t i = 0; i < kDepth; ++i) doc += "<a>";
  doc += "<leaf/>";
  for (std::size_t i = 0; i < kDepth; ++i) doc += "</a>";
  auto r = xml::parse(doc, "/deep.xml");
  ASSERT_TRUE(r.has_value());
  ASSERT_NE(r->find("leaf"), nullptr);
  xml::El copy = *r;
  EXPECT_NE(copy.find("leaf"), nullptr);
  xml::El assigned;
  assigned = copy;
  copy = xml::El("x");
  EXPECT_NE(assigned.find("leaf"), nullptr);
  std::size_t depth = 0;
  for (const xml::El* e = &assigned; e; e = e->child("a")) ++depth;
  EXPECT_EQ(depth, kDepth);
}

TEST(XmlTree, CopiesAreDeepAndIndependent) {
  auto r = xml::parse("<a k=\"1\"><b>t</b><c><d/>u</c></a>", "/p.xml");
  ASSERT_TRUE(r.has_value());
  xml::El copy = *r;
  EXPECT_EQ(dump(copy), dump(*r));
  std::get<xml::El>(copy.children[1].value).name = "z";
  EXPECT_EQ(dump(*r), "(a k=1|(b|[t])(c|(d)[u]))");
  EXPECT_EQ(dump(copy), "(a k=1|(b|[t])(z|(d)[u]))");
}

}  // namespace
