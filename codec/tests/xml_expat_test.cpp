// Differential test of the XML tokenizer against expat, used here only as an
// oracle: generated well-formed documents must give the same elements,
// attributes (normalized) and text (references resolved, line ends
// normalized, adjacent pieces merged) through both.
#include "codec/xml.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace x = codec::xml;

// The canonical form both sides build: "(name a=v;...>" for a start,
// ")" for an end, "[text]" for merged character data inside the root.
struct Canon {
  std::string out;
  // Character data held back since the last tag. Expat may hand one run over in several calls, and
  // the tokenizer gives text, CDATA and references as separate events, so neither side's pieces
  // can be compared until they are merged here.
  std::string text;
  int depth = 0;
  // Called at tags, so `x&amp;y` reads as one `[x&y]` on both sides. Empty text writes nothing: an
  // empty CDATA section leaves no `[]` behind.
  void flush() {
    if (!text.empty()) out += "[" + text + "]";
    text.clear();
  }
  // Leaves the tag open so that attributes can follow; the caller has to add the ">" itself once
  // they are written.
  void start(std::string_view name) {
    flush();
    out += "(";
    out += name;
    ++depth;
  }
  void attr(std::string_view name, std::string_view value) {
    out += " ";
    out += name;
    out += "=";
    out += value;
    out += ";";
  }
  void end() {
    flush();
    out += ")";
    --depth;
  }
};

std::string ours(std::string_view doc) {
  x::Tokenizer t(doc);
  Canon c;
  std::string scratch;
  while (true) {
    auto e = t.next();
    if (!e) return "ERR " + e.error().message;
    switch (e->kind) {
      case x::EventKind::Start:
      case x::EventKind::Empty: {
        c.start(e->name);
        auto attrs = e->attributes();
        while (auto a = attrs.next()) {
          if (a->malformed) return "MALFORMED ATTRIBUTE";
          // The result may be a view into scratch, which the next call reuses, so it is copied
          // into the output before the loop goes on.
          auto v = x::normalize_attribute(a->raw_value, scratch);
          if (!v) return "UNNORMALIZED ATTRIBUTE";
          c.attr(a->name, *v);
        }
        c.out += ">";
        // Expat calls both handlers for an empty-element tag, so the end is written here at once:
        // `<a/>` and `<a></a>` both read "(a>)".
        if (e->kind == x::EventKind::Empty) c.end();
        break;
      }
      case x::EventKind::End: c.end(); break;
      case x::EventKind::Eof: c.flush(); return c.out;
      default:
        // The tokenizer also delivers text outside the root, which expat does not pass to the
        // character data handler. Without the depth test a line end after the root would show up
        // as an extra piece at Eof.
        if (c.depth > 0) x::append_content(c.text, *e);
        break;
    }
  }
}

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attrs) {
  auto* c = static_cast<Canon*>(data);
  c->start(name);
  // The array alternates names and values and ends with a null name: for `id="1" s="x"` it holds
  // id, 1, s, x, null, and the loop reads the pairs at 0 and 2.
  for (int i = 0; attrs[i]; i += 2) c->attr(attrs[i], attrs[i + 1]);
  c->out += ">";
}

void XMLCALL on_end(void* data, const XML_Char*) { static_cast<Canon*>(data)->end(); }

void XMLCALL on_text(void* data, const XML_Char* s, int len) {
  // Expat's text is not null-terminated, so the length has to be used.
  static_cast<Canon*>(data)->text.append(s, static_cast<std::size_t>(len));
}

std::string theirs(std::string_view doc) {
  // A parser made this way does no namespace processing: names keep their prefixes, `xmlns` comes
  // through as an ordinary attribute, and undeclared prefixes such as `x:c` are no error.
  XML_Parser p = XML_ParserCreate("UTF-8");
  Canon c;
  XML_SetUserData(p, &c);
  XML_SetElementHandler(p, on_start, on_end);
  XML_SetCharacterDataHandler(p, on_text);
  const auto status = XML_Parse(p, doc.data(), static_cast<int>(doc.size()), 1);
  // The pending text is flushed before the output is copied, and the error is read while the
  // parser still exists. The "EXPAT" prefix cannot be mistaken for a canonical form, which begins
  // with "(".
  std::string result = status == XML_STATUS_OK ? (c.flush(), c.out)
                                               : std::string("EXPAT ") + XML_ErrorString(XML_GetErrorCode(p));
  XML_ParserFree(p);
  return result;
}

// Builds well-formed documents by construction, since expat has to accept each one. The engine's
// sequence is fixed by the standard but the distribution's is not, so one seed may give other
// documents with another standard library.
class Generator {
 public:
  explicit Generator(std::uint64_t seed) : rng_(seed) {}

  std::string document() {
    std::string d;
    // The XML declaration is allowed only at the very start of a document, so it has to come
    // before the optional line end.
    if (pick(2)) d += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
    if (pick(2)) d += "\r\n";
    if (pick(3) == 0) d += "<!-- lead -->";
    if (pick(4) == 0) d += "<!DOCTYPE root>";
    if (pick(3) == 0) d += "\n<?pi lead?>\n";
    element(d, 0);
    if (pick(3) == 0) d += "\n<!-- tail -->\n";
    return d;
  }

 private:
  // The bounds are inclusive, so the result runs from 0 to n - 1, and n must not be 0 or the
  // subtraction wraps around.
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

  template <std::size_t N>
  std::string_view from(const std::string_view (&list)[N]) {
    return list[pick(N)];
  }

  void value(std::string& d, char quote) {
    static constexpr std::string_view kPieces[] = {
        "plain", " ",      "\t",     "\n",     "\r\n",   "\r",   "&amp;",     "&lt;",   "&gt;",
        "&quot;", "&apos;", "&#10;",  "&#x9;",  "&#13;",  "&#233;", "&#x1F600;", "\xC3\xA9", "\xE2\x82\xAC",
        ">",     "x/y",    "]]>",    "0",      "",
    };
    const std::size_t n = pick(5);
    for (std::size_t i = 0; i < n; ++i) d += from(kPieces);
    // Adds the quote that does not delimit the value; the delimiter itself would end the value
    // early. For the same reason the pieces above spell quotes as references, and they hold no
    // bare `<` or `&`.
    if (pick(4) == 0) d += quote == '"' ? "'" : "\"";
  }

  void element(std::string& d, int depth) {
    static constexpr std::string_view kNames[] = {"a", "b", "x:c", "d.e", "f-g", "h_1", "\xC3\xA9t\xC3\xA9",
                                                  "ns:long-name.2", "row", "c"};
    static constexpr std::string_view kAttrs[] = {"id", "r:id", "xmlns:r", "val", "s", "t", "xmlns"};
    const std::string name(from(kNames));
    d += "<" + name;
    std::vector<std::string_view> used;
    for (std::size_t i = 0, n = pick(4); i < n; ++i) {
      const std::string_view a = from(kAttrs);
      // A repeated attribute name is not well-formed and expat would refuse it, so a duplicate
      // draw is dropped and the element gets fewer attributes.
      if (std::find(used.begin(), used.end(), a) != used.end()) continue;
      used.push_back(a);
      const char quote = pick(2) ? '"' : '\'';
      d += pick(2) ? " " : "\n\t";
      d += a;
      d += pick(4) == 0 ? " = " : "=";
      d += quote;
      value(d, quote);
      d += quote;
    }
    if (pick(3) == 0) d += " ";
    // Ends the recursion: an element at depth 6 is always written as an empty tag, so nesting
    // stops at seven levels.
    if (depth > 5 || pick(4) == 0) {
      d += "/>";
      return;
    }
    d += ">";
    // No piece holds a "]", because neighbouring pieces could then join into "]]>", which is not
    // allowed in text. A "\r" followed by a "\n" piece does join, into one line end.
    static constexpr std::string_view kText[] = {"text", " ",      "\r\n",       "\n",  "\r",  "&amp;",
                                                 "&#65;", "&#x20AC;", "\xE2\x82\xAC", ">",   "'",
                                                 "\"",    "&lt;&gt;", "\xF0\x9F\x98\x80", "&quot;&apos;"};
    // A piece must not contain "]]>". The lone "]" gives "]]]>", where the first bracket is
    // content and the other two close the section.
    static constexpr std::string_view kCData[] = {"<y>", "&amp;", "a\r\nb", "]", "", "\r"};
    for (std::size_t i = 0, n = pick(6); i < n; ++i) {
      switch (pick(6)) {
        case 0:
        case 1: d += from(kText); break;
        case 2: d += "<![CDATA[" + std::string(from(kCData)) + "]]>"; break;
        case 3: d += pick(2) ? "<!--x-y-->" : "<?p d?>"; break;
        default: element(d, depth + 1); break;
      }
    }
    d += "</" + name + (pick(4) == 0 ? " >" : ">");
  }

  std::mt19937_64 rng_;
};

TEST(XmlExpatDifferential, GeneratedWellFormedDocuments) {
  Generator g(20240611);
  int compared = 0;
  for (int i = 0; i < 4000; ++i) {
    const std::string doc = g.document();
    const std::string want = theirs(doc);
    // Checked first, so that a fault in the generator is told apart from a difference in the
    // tokenizer.
    ASSERT_EQ(want.rfind("EXPAT", 0), std::string::npos) << "generator made a bad document: " << want << "\n" << doc;
    ASSERT_EQ(ours(doc), want) << doc;
    ++compared;
  }
  EXPECT_EQ(compared, 4000);
}

}  // namespace
