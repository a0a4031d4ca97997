// Tests of the XML pull tokenizer: tables of tricky documents and the events
// they give, attribute reading and normalization, hostile documents.
#include "codec/xml.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

namespace x = codec::xml;

// One line per document: the events in a compact form, or the error text
// after the events that came before it.
std::string dump_rest(x::Tokenizer& t, std::string out) {
  std::string scratch;
  while (true) {
    auto e = t.next();
    // The separator is left out only for an empty line, so a caller can pass in events it has
    // already written and get the same line that dump gives for the whole document.
    if (!out.empty()) out += ' ';
    if (!e) return out + "ERR " + e.error().message;
    switch (e->kind) {
      case x::EventKind::Start:
      case x::EventKind::Empty: {
        out += "<" + std::string(e->name);
        auto attrs = e->attributes();
        while (auto a = attrs.next()) {
          out += " " + std::string(a->name);
          if (a->malformed) {
            // A "?" marks an attribute reported as malformed, and the "!" below marks a value that
            // cannot be normalized. So `<a b c='1' d=2>` reads `<a b? c=1 d?>`.
            out += "?";
            continue;
          }
          auto v = x::normalize_attribute(a->raw_value, scratch);
          out += v ? "=" + std::string(*v) : "!";
        }
        out += e->kind == x::EventKind::Empty ? "/>" : ">";
        break;
      }
      case x::EventKind::End: out += "</" + std::string(e->name) + ">"; break;
      case x::EventKind::Text: out += "T(" + std::string(e->content) + ")"; break;
      case x::EventKind::CData: out += "C(" + std::string(e->content) + ")"; break;
      case x::EventKind::CharRef:
      // The name of a reference comes without its `&` and `;`, so both are put back: `#65` is
      // shown as `&#65;`.
      case x::EventKind::EntityRef: out += "&" + std::string(e->name) + ";"; break;
      case x::EventKind::Comment: out += "!--(" + std::string(e->content) + ")"; break;
      case x::EventKind::Pi: out += "?" + std::string(e->name) + "(" + std::string(e->content) + ")"; break;
      case x::EventKind::Declaration: out += "?xml"; break;
      case x::EventKind::DocType: out += "!DOCTYPE"; break;
      case x::EventKind::Eof: return out + "EOF";
    }
  }
}

std::string dump(std::string_view doc) {
  x::Tokenizer t(doc);
  return dump_rest(t, "");
}

// The document is a string_view so that a case can give its length and hold NUL bytes. A literal
// given without a length ends at its first NUL.
struct Case {
  const char* desc;
  std::string_view doc;
  const char* events;
};

// Lines and columns count from 1. In "<a>\n <b></c></a>" the second line has a space in column 1
// and `<b>` in 2 to 4, so the bad end tag is reported at column 5. Errors about a name point at
// the name, not at the `<` before it. Some literals are split because a hex escape takes in every
// hex digit that follows: "\xB7a" would be read as one escape.
const Case kCases[] = {
    {"element with text", "<a>x</a>", "<a> T(x) </a> EOF"},
    {"empty-element tag is one event", "<a/><b /><c d='1'/>", "<a/> <b/> <c d=1/> EOF"},
    {"slash inside a quoted value", "<a b=\"x/\">", "<a b=x/> EOF"},
    {"greater-than inside a quoted value", "<a b=\"x>y\" c='>'/>", "<a b=x>y c=>/> EOF"},
    {"references are events", "<a>x&amp;&#65;&#x42;&nbsp;y</a>", "<a> T(x) &amp; &#65; &#x42; &nbsp; T(y) </a> EOF"},
    {"CDATA is raw", "<a><![CDATA[<y>&amp;]]></a>", "<a> C(<y>&amp;) </a> EOF"},
    {"declaration, comment, processing instruction",
     "<?xml version=\"1.0\"?><!-- c --><?pi data?><r/>", "?xml !--( c ) ?pi(data) <r/> EOF"},
    {"doctype with an internal subset skipped whole",
     "<!DOCTYPE r [<!ENTITY x \"a>b]\"><!-- ] > --><?p ]>?><!ENTITY y 'c'>]><r/>", "!DOCTYPE <r/> EOF"},
    {"text before and after the root is delivered", "x<a/>y", "T(x) <a/> T(y) EOF"},
    {"a second top-level element is delivered", "<a/><b></b>", "<a/> <b> </b> EOF"},
    {"an unclosed root ends with the input", "<a><b></b>", "<a> <b> </b> EOF"},
    {"plain text without markup", "just text", "T(just text) EOF"},
    {"empty input", "", "EOF"},
    {"UTF-8 byte-order mark skipped", "\xEF\xBB\xBF<a/>", "<a/> EOF"},
    {"namespace prefixes kept as written", "<x:a xmlns:x='u' x:id='1'></x:a>", "<x:a xmlns:x=u x:id=1> </x:a> EOF"},
    {"duplicate attributes both delivered", "<a id='1' id='2'/>", "<a id=1 id=2/> EOF"},
    {"malformed attributes reported", "<a b c='1' d=2 e='3'/>", "<a b? c=1 d? e=3/> EOF"},
    {"white space around the equals sign", "<a b = \"1\"/>", "<a b=1/> EOF"},
    {"end tag with white space", "<a></a  >", "<a> </a> EOF"},
    {"mismatched end tag", "<a>\n <b></c></a>", "<a> T(\n ) <b> ERR mismatched end tag: expected `</b>`, found `</c>` at line 2, column 5"},
    {"end tag without a start tag", "<a/></b>", "<a/> ERR end tag `</b>` without a start tag at line 1, column 5"},
    {"unterminated reference", "<a>AT&T</a>", "<a> T(AT) ERR unterminated reference at line 1, column 6"},
    {"empty reference", "<a>&;</a>", "<a> ERR empty reference at line 1, column 4"},
    {"unclosed comment", "<a><!-- x", "<a> ERR unclosed comment at line 1, column 4"},
    {"unclosed CDATA", "<a><![CDATA[x", "<a> ERR unclosed CDATA section at line 1, column 4"},
    {"unclosed tag", "<a b=\"1\"", "ERR unclosed tag at line 1, column 1"},
    {"unclosed quote", "<a b=\"1>", "ERR unclosed tag at line 1, column 1"},
    {"less-than inside a tag", "<a\n<b>", "ERR '<' inside a tag at line 2, column 1"},
    {"tag without a name", "< a>", "ERR a tag without a name at line 1, column 1"},
    {"lone less-than at the end", "<a>x<", "<a> T(x) ERR unexpected end of input in a tag at line 1, column 5"},
    {"unknown markup", "<!ELEMENT a>", "ERR unknown markup after `<!` at line 1, column 1"},
    {"unclosed doctype", "<!DOCTYPE r [ <!ENTITY x 'y'>", "ERR unclosed DOCTYPE at line 1, column 1"},
    // Names: a prefix and a local part, each a name of its own, at most one
    // colon; refused where they stand, since the writer could not put them
    // back as they were read.
    {"names with name characters", "<_a-b.c1 x.y_z-1='1' p:q='2'><\xC3\xA9t\xC3\xA9 a\xC2\xB7='3'/></_a-b.c1>",
     "<_a-b.c1 x.y_z-1=1 p:q=2> <\xC3\xA9t\xC3\xA9 a\xC2\xB7=3/> </_a-b.c1> EOF"},
    {"element name with an empty prefix", "<:?/>",
     "ERR element name `:?` is not an XML name (an empty prefix) at line 1, column 2"},
    {"element local part that cannot start a name", "<a:?/>",
     "ERR element name `a:?` is not an XML name (a character that cannot start a name) at line 1, column 2"},
    {"element name with a second colon", "<r>\n<a:b:c/></r>",
     "<r> T(\n) ERR element name `a:b:c` is not an XML name (a second colon) at line 2, column 2"},
    {"element name with an empty local part", "<a:></a:>",
     "ERR element name `a:` is not an XML name (an empty local part) at line 1, column 2"},
    {"element name starting with a digit", "<1a/>",
     "ERR element name `1a` is not an XML name (a character that cannot start a name) at line 1, column 2"},
    {"element name starting with a hyphen", "<-a></-a>",
     "ERR element name `-a` is not an XML name (a character that cannot start a name) at line 1, column 2"},
    {"element name starting with a middle dot", "<\xC2\xB7" "a/>",
     "ERR element name `\xC2\xB7" "a` is not an XML name (a character that cannot start a name) at line 1, column 2"},
    {"element name with a question mark", "<a?b/>",
     "ERR element name `a?b` is not an XML name (a character that cannot be in a name) at line 1, column 2"},
    {"element name with an ill-formed byte", "<a\xFF/>",
     "ERR element name `a\xEF\xBF\xBD` is not an XML name (a character that cannot be in a name) at line 1, column 2"},
    {"attribute name with an empty prefix", "<a :b='1'/>",
     "ERR attribute name `:b` is not an XML name (an empty prefix) at line 1, column 4"},
    {"attribute name with a second colon", "<a\n  b:c:d=\"1\"/>",
     "ERR attribute name `b:c:d` is not an XML name (a second colon) at line 2, column 3"},
    {"attribute name with an empty local part", "<a x='1' y:='2'>",
     "ERR attribute name `y:` is not an XML name (an empty local part) at line 1, column 10"},
    {"attribute name starting with a digit", "<a 1='x'/>",
     "ERR attribute name `1` is not an XML name (a character that cannot start a name) at line 1, column 4"},
    {"attribute local part that cannot start a name", "<a b:.c='x'/>",
     "ERR attribute name `b:.c` is not an XML name (a character that cannot start a name) at line 1, column 4"},
    {"malformed attributes are not checked as names", "<a 1 ?/>", "<a 1? ?" "?/> EOF"},
    {"a bad name after a malformed attribute", "<a b c:='1'/>",
     "ERR attribute name `c:` is not an XML name (an empty local part) at line 1, column 6"},
    {"attributes without white space between them", "<a b=\"1\"c='2' d:e='>'/>", "<a b=1 c=2 d:e=>/> EOF"},
    {"a tag written across lines", "<a\r\n\tb\n=\n'1'\n/>", "<a b=1/> EOF"},
    {"UTF-16 by its byte-order mark", "\xFF\xFE<\0a\0/\0>\0",
     "ERR UTF-16 input is not supported (only UTF-8 is read) at line 1, column 1"},
    {"UTF-16 without a byte-order mark", std::string_view("<\0a\0/\0>\0", 8),
     "ERR UTF-16 input is not supported (only UTF-8 is read) at line 1, column 1"},
};

TEST(XmlTokenizer, EventsOfTrickyDocuments) {
  // EXPECT rather than ASSERT lets the rest of the table run after a failure, and the description
  // tells which case failed.
  for (const Case& c : kCases) EXPECT_EQ(dump(c.doc), c.events) << c.desc;
}

TEST(XmlTokenizer, ErrorIsSticky) {
  // The `<c/>` after the bad end tag would be a good event on its own, so it shows that a second
  // call does not read on past the failure.
  x::Tokenizer t("<a></b><c/>");
  ASSERT_TRUE(t.next().has_value());
  auto first = t.next();
  ASSERT_FALSE(first.has_value());
  auto again = t.next();
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), first.error());
  // The offset is that of the `<` of `</b>`, right after the three bytes of `<a>`.
  EXPECT_EQ(first.error().offset, 3u);
}

TEST(XmlTokenizer, EventsAreViewsOfTheInput) {
  const std::string doc = "<row r=\"1\"><c>12</c></row>";
  x::Tokenizer t(doc);
  auto e = t.next();
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->raw, "<row r=\"1\">");
  // Equal text alone would not tell a view from a copy, so the address is compared as well. Events
  // are therefore good only as long as the document lives.
  EXPECT_EQ(e->raw.data(), doc.data());
  EXPECT_EQ(t.depth(), 1u);
  auto a = e->attributes().next();
  ASSERT_TRUE(a.has_value());
  std::string scratch;
  auto v = x::normalize_attribute(a->raw_value, scratch);
  ASSERT_TRUE(v.has_value());
  // The value starts after the eight bytes of `<row r="`. A value with nothing to replace comes
  // back as a view of the input and leaves scratch untouched; otherwise the result may lie in
  // scratch.
  EXPECT_EQ(v->data(), doc.data() + 8);  // nothing to change: no copy
  EXPECT_TRUE(scratch.empty());
}

TEST(XmlTokenizer, SkipElementGivesItsBytes) {
  // The inner `<keep/>` has the same name as the element being skipped, so a skip that stopped at
  // the next tag of that name would end too early.
  const std::string doc = "<r><keep x=\"1\"><b>t&amp;</b><c/><keep/></keep><n/></r>";
  x::Tokenizer u(doc);
  ASSERT_EQ(u.next()->name, "r");
  ASSERT_EQ(u.next()->name, "keep");
  auto s = u.skip_element();
  ASSERT_TRUE(s.has_value());
  // The outer view runs from the `<` of the start tag to the `>` of its end tag; the inner view
  // leaves out both tags.
  EXPECT_EQ(s->outer, "<keep x=\"1\"><b>t&amp;</b><c/><keep/></keep>");
  EXPECT_EQ(s->inner, "<b>t&amp;</b><c/><keep/>");
  // The end tag was consumed with the rest, so only `<r>` is still open and the next event is the
  // `<n/>` after the skipped element.
  EXPECT_EQ(u.depth(), 1u);
  auto n = u.next();
  ASSERT_TRUE(n.has_value());
  EXPECT_EQ(n->kind, x::EventKind::Empty);
  EXPECT_EQ(n->name, "n");
}

// Taking an element's plain text in one step gives the same events as
// reading them one by one, or takes nothing; either way the rest reads on.
TEST(XmlTokenizer, TakePlainTextMatchesTheEvents) {
  struct T {
    std::string_view doc;
    bool taken;
  };
  // Text is taken when it runs without a break to an end tag written exactly as `</name>`. Tabs
  // and line feeds are allowed; a CR, a reference, CDATA, a child element, any non-ASCII byte or a
  // space in the end tag makes the call decline. Mismatched and cut-off end tags decline too,
  // which leaves the error to the next call of next().
  const T cases[] = {
      {"<r><v>12.5</v><w/></r>", true},
      {"<r><v></v></r>", true},
      {"<r><x:v>a b\tc\n</x:v></r>", true},
      {"<r><v>1<b/>2</v></r>", false},
      {"<r><v>a&amp;b</v></r>", false},
      {"<r><v>a\r\nb</v></r>", false},
      {"<r><v>caf\xC3\xA9</v></r>", false},
      {"<r><v>bad\xFF</v></r>", false},
      {"<r><v>1</v ></r>", false},
      {"<r><v>1</w></r>", false},
      {"<r><v>1</vv></r>", false},
      {"<r><v>1</v", false},
      {"<r><v>1", false},
      {"<r><v><![CDATA[x]]></v></r>", false},
  };
  for (const T& c : cases) {
    SCOPED_TRACE(std::string(c.doc));
    x::Tokenizer t(c.doc);
    std::string out;
    ASSERT_EQ(t.next()->name, "r");
    auto v = t.next();
    ASSERT_TRUE(v && v->kind == x::EventKind::Start);
    out = "<r> <" + std::string(v->name) + ">";
    const auto text = t.take_plain_text();
    EXPECT_EQ(text.has_value(), c.taken);
    if (text) {
      // An empty element gives no Text event, so `<v></v>` has to read `<v> </v>` with nothing in
      // between.
      if (!text->empty()) out += " T(" + std::string(*text) + ")";
      out += " </" + std::string(v->name) + ">";
      EXPECT_FALSE(t.take_plain_text().has_value());  // only right after a start tag
    }
    // The same tokenizer reads on from where the call left it. If a declined call had moved the
    // position, or a successful one had not consumed the end tag, this line would differ from a
    // plain read.
    EXPECT_EQ(dump_rest(t, out), dump(c.doc));
  }
  x::Tokenizer none("<r/>");
  // Asked here before the first event, and below after an empty-element tag; neither leaves the
  // tokenizer inside an element whose text could be taken.
  EXPECT_FALSE(none.take_plain_text().has_value());
  ASSERT_EQ(none.next()->kind, x::EventKind::Empty);
  EXPECT_FALSE(none.take_plain_text().has_value());
}

// Taking an element's one plain child in one step: the same events as read
// one by one, or nothing taken.
TEST(XmlTokenizer, TakePlainChildMatchesTheEvents) {
  struct T {
    std::string_view doc;
    bool taken;
  };
  // The child has to follow the start tag directly, carry no attributes, hold plain text and be
  // followed at once by the parent's end tag. White space anywhere between these tags is enough to
  // decline. The name is compared whole and as written, so `vv` and `x:v` do not match `v`. The
  // parent itself may have attributes, as in the first case.
  const T cases[] = {
      {"<r><c a=\"1\"><v>12.5</v></c><c/></r>", true},
      {"<r><c><v></v></c></r>", true},
      {"<r><c><v>a b</v></c>tail</r>", true},
      {"<r><c><v>1</v><v>2</v></c></r>", false},
      {"<r><c><f>1</f><v>2</v></c></r>", false},
      {"<r><c><v>1&lt;</v></c></r>", false},
      {"<r><c><v/></c></r>", false},
      {"<r><c><v a=\"1\">1</v></c></r>", false},
      {"<r><c><vv>1</vv></c></r>", false},
      {"<r><c><x:v>1</x:v></c></r>", false},
      {"<r><c> <v>1</v></c></r>", false},
      {"<r><c><v>1</v> </c></r>", false},
      {"<r><c><v>1</v></c ></r>", false},
      {"<r><c><v>1</v></d></r>", false},
      {"<r><c><v>1</w></c></r>", false},
      {"<r><c><v>1</v></c", false},
      {"<r><c><v>1</v>", false},
      {"<r><c><v>1", false},
      {"<r><c><v", false},
  };
  for (const T& c : cases) {
    SCOPED_TRACE(std::string(c.doc));
    x::Tokenizer t(c.doc);
    ASSERT_EQ(t.next()->name, "r");
    auto e = t.next();
    ASSERT_TRUE(e && e->kind == x::EventKind::Start);
    // For a start tag the content is the part after the name, so it is empty without attributes.
    // The text ` a=1` is fixed to suit the one case that has some; a new case with other
    // attributes needs this line changed.
    std::string out = "<r> <c" + std::string(e->content.empty() ? "" : " a=1") + ">";
    const auto text = t.take_plain_child("v");
    EXPECT_EQ(text.has_value(), c.taken);
    if (text) {
      out += " <v>";
      if (!text->empty()) out += " T(" + std::string(*text) + ")";
      // One successful call consumes the child and the parent's end tag, so two end tags are
      // written before the rest is read.
      out += " </v> </c>";
      EXPECT_FALSE(t.take_plain_child("v").has_value());  // only right after a start tag
    }
    EXPECT_EQ(dump_rest(t, out), dump(c.doc));
  }
  x::Tokenizer empty_name("<c><v>1</v></c>");
  ASSERT_TRUE(empty_name.next().has_value());
  // An empty name matches no child, although a `<v>` that could be taken stands right there.
  EXPECT_FALSE(empty_name.take_plain_child("").has_value());
}

TEST(XmlTokenizer, SkipElementFailures) {
  // Two events are read, so the last one is the text and not a start tag. This is misuse by the
  // caller and not a fault in the document, and the message gives no position.
  x::Tokenizer after_text("<a>x");
  ASSERT_TRUE(after_text.next().has_value());
  ASSERT_TRUE(after_text.next().has_value());
  auto not_start = after_text.skip_element();
  ASSERT_FALSE(not_start.has_value());
  EXPECT_EQ(not_start.error().message, "no element to skip: the last event was not a start tag");

  // The skip starts at `<b>` and runs out of input after ten bytes, hence column 11. Unlike
  // next(), which gives a plain Eof for unclosed elements, a skip treats this as an error, since
  // it has no complete element to return.
  x::Tokenizer unclosed("<a><b><c/>");
  ASSERT_TRUE(unclosed.next().has_value());
  ASSERT_TRUE(unclosed.next().has_value());
  auto eof = unclosed.skip_element();
  ASSERT_FALSE(eof.has_value());
  EXPECT_EQ(eof.error().message, "unexpected end of input inside `<b>` at line 1, column 11");

  // The first two tags take six bytes, so the wrong end tag stands at column 7. The skip checks
  // names as next() does and gives the same kind of message.
  x::Tokenizer bad("<a><b></a>");
  ASSERT_TRUE(bad.next().has_value());
  ASSERT_TRUE(bad.next().has_value());
  auto mismatch = bad.skip_element();
  ASSERT_FALSE(mismatch.has_value());
  EXPECT_EQ(mismatch.error().message, "mismatched end tag: expected `</b>`, found `</a>` at line 1, column 7");
}

TEST(XmlTokenizer, AttributeNormalization) {
  struct N {
    std::string_view raw;
    std::optional<std::string_view> want;
  };
  // White space written literally becomes a space, while the same characters given by reference
  // are kept. One reference without a value, be it an unknown entity, a surrogate, zero or a bare
  // `&`, makes the whole value fail. A number such as `&#1;` that names a character XML cannot
  // hold is replaced by U+FFFD instead, and an ill-formed byte is treated the same way.
  const N cases[] = {
      {"plain", "plain"},
      {"a&amp;b&lt;&gt;&quot;&apos;", "a&b<>\"'"},
      {"a\tb\nc", "a b c"},
      {"a\r\nb", "a b"},  // CR LF is one line end: one space
      {"a\rb", "a b"},
      {"&#10;&#13;&#9;", "\n\r\t"},  // referenced characters stay as they are
      {"&#xe9;&#233;", "\xC3\xA9\xC3\xA9"},
      {"a&#1;b&#xFFFE;c&#x1F;", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD"},  // no XML characters
      {"&nbsp;", std::nullopt},
      {"&#xD800;", std::nullopt},
      {"&#0;", std::nullopt},
      {"a&b", std::nullopt},
      {"\xFFz", "\xEF\xBF\xBDz"},
      {"\xC3\xA9", "\xC3\xA9"},
  };
  for (const N& c : cases) {
    // Declared inside the loop and before the result, because the result may be a view into it and
    // has to stay good until the comparison.
    std::string scratch;
    auto got = x::normalize_attribute(c.raw, scratch);
    // An assertion, so that neither side is dereferenced below when just one of them has a value.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.raw;
    if (got) {
      EXPECT_EQ(*got, *c.want) << c.raw;
    }
  }
}

TEST(XmlTokenizer, TextAndReferences) {
  struct T {
    std::string_view raw;
    std::string_view want;
  };
  // CR LF and a lone CR both become one line feed. A broken UTF-8 sequence costs no valid
  // neighbour: after the stray "\xC3" the "(" is kept. The three bytes of an encoded surrogate
  // give three replacement characters, not one.
  const T texts[] = {
      {"a\r\nb\rc\n", "a\nb\nc\n"},
      {"ok \xC3\xA9", "ok \xC3\xA9"},
      {"bad \xC3(", "bad \xEF\xBF\xBD("},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // an encoded surrogate
  };
  for (const T& c : texts) {
    std::string out;
    x::append_text(out, c.raw);
    EXPECT_EQ(out, c.want) << c.raw;
  }
  struct R {
    std::string_view name;
    std::optional<char32_t> want;
  };
  // Names stand without `&` and `;`. The hex marker must be a small x, at least one digit is
  // needed and no other character may follow. The twenty nines would overflow any 32-bit or 64-bit
  // integer and must be refused, not wrapped into range. `#xD7FF` and `#xE000` are the last and
  // first values around the surrogates, and `#x10FFFF` is the highest code point.
  const R refs[] = {
      {"#65", U'A'},       {"#x41", U'A'},     {"#x1F600", U'\U0001F600'}, {"#X41", std::nullopt},
      {"#0", std::nullopt}, {"#", std::nullopt}, {"#x", std::nullopt},        {"#12a", std::nullopt},
      {"#x110000", std::nullopt}, {"#99999999999999999999", std::nullopt},  {"#xDFFF", std::nullopt},
      // Characters XML cannot hold read as U+FFFD; their neighbours are kept.
      {"#1", U'\uFFFD'},  {"#x8", U'\uFFFD'},  {"#xB", U'\uFFFD'},   {"#12", U'\uFFFD'},
      {"#x1F", U'\uFFFD'}, {"#xFFFE", U'\uFFFD'}, {"#xFFFF", U'\uFFFD'}, {"#9", U'\t'},
      {"#10", U'\n'},     {"#xD", U'\r'},      {"#x20", U' '},        {"#xD7FF", U'\uD7FF'},
      {"#xE000", U'\uE000'}, {"#xFFFD", U'\uFFFD'}, {"#x10000", U'\U00010000'}, {"#x10FFFF", U'\U0010FFFF'},
  };
  for (const R& c : refs) EXPECT_EQ(x::char_ref_value(c.name), c.want) << c.name;
  // Both functions split at the last colon. Without a colon the whole name is the local part and
  // the prefix is empty.
  EXPECT_EQ(x::local_name("a:b:c"), "c");
  EXPECT_EQ(x::prefix("a:b:c"), "a:b");
  EXPECT_EQ(x::local_name("c"), "c");
  EXPECT_EQ(x::prefix("c"), "");
}

// Text of a document as a caller gathers it: every text, CDATA and reference
// event appended.
std::string content_of(std::string_view doc) {
  x::Tokenizer t(doc);
  std::string out;
  while (true) {
    auto e = t.next();
    if (!e) return "ERR " + e.error().message;
    if (e->kind == x::EventKind::Eof) return out;
    // Called for every event before Eof, so events that carry no text have to add nothing; the
    // first document of the next test passes a declaration, a DOCTYPE and tags through here and
    // expects an empty result.
    x::append_content(out, *e);
  }
}

TEST(XmlTokenizer, HostileDocumentsDefineNothing) {
  // Each entity refers ten times to the one before, so expanding `&lol9;` would give 10 to the
  // power of 9, a billion, copies of "lol".
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
  for (int i = 1; i < 10; ++i) {
    laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) laughs += i == 1 ? std::string("&lol;") : "&lol" + std::to_string(i - 1) + ";";
    laughs += "\">";
  }
  laughs += "]><lolz>&lol9;</lolz>";
  // The DOCTYPE is skipped without reading its entities, so the reference stays an unknown name
  // and adds no text. The dump below shows that it is still delivered as an event.
  EXPECT_EQ(content_of(laughs), "");
  EXPECT_EQ(dump(laughs), "?xml !DOCTYPE <lolz> &lol9; </lolz> EOF");

  const std::string external =
      "<!DOCTYPE foo [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]><foo>a&xxe;b</foo>";
  // The external entity is treated like any unknown one: its reference adds nothing and the text
  // on both sides is kept.
  EXPECT_EQ(content_of(external), "ab");
  // The first two references each give `<`, and the other three add nothing. In an attribute value
  // the same kind of reference makes normalization fail.
  EXPECT_EQ(content_of("<a>&#x3c;&lt;&#0;&#xD800;&bogus;</a>"), "<<");
  // A reference to a character XML cannot hold reads as U+FFFD, which the
  // writer keeps: the text is the same after a save and a second load.
  EXPECT_EQ(content_of("<a>x&#1;y&#xFFFE;z&#xFFFF;</a>"), "x\xEF\xBF\xBDy\xEF\xBF\xBDz\xEF\xBF\xBD");
}

TEST(XmlTokenizer, DeepNestingCostsNoCallStack) {
  constexpr std::size_t kDepth = 1'000'000;
  std::string doc;
  // Each level takes seven bytes: three for `<a>` and four for `</a>`.
  doc.reserve(kDepth * 7);
  for (std::size_t i = 0; i < kDepth; ++i) doc += "<a>";
  for (std::size_t i = 0; i < kDepth; ++i) doc += "</a>";
  x::Tokenizer t(doc);
  std::size_t max_depth = 0;
  std::size_t events = 0;
  while (true) {
    auto e = t.next();
    ASSERT_TRUE(e.has_value());
    if (e->kind == x::EventKind::Eof) break;
    // The depth already counts the start tag just delivered, so the innermost one gives exactly
    // kDepth. A reader that called itself for each level would be likely to run out of stack long
    // before that.
    max_depth = std::max(max_depth, t.depth());
    ++events;
  }
  EXPECT_EQ(max_depth, kDepth);
  // One start and one end for each level; Eof leaves the loop before it is counted.
  EXPECT_EQ(events, 2 * kDepth);
}

}  // namespace
