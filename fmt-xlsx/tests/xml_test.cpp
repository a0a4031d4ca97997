// Tests of the workbook layer's XML helpers, A1 names and error texts.
#include "fmt_xlsx/xml.h"

#include <gtest/gtest.h>

#include <bit>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine_formula/ast/expr.h"
#include "engine_formula/value/digits.h"
#include "engine_formula/value/text.h"
#include "fmt_xlsx/a1.h"
#include "fmt_xlsx/error.h"

namespace {

namespace xml = fmt_xlsx::xml;
namespace a1 = fmt_xlsx::a1;

// The first start tag of a document.
codec::xml::Event tag_of(const std::string& doc) {
  // The text is held in a static string so that it outlives the call, along with whatever in the
  // event points into it. The next call overwrites it, so use one event before asking for another.
  static std::string keep;
  keep = doc;
  codec::xml::Tokenizer t(keep);
  // The result is dereferenced unchecked: doc must begin with a tag the tokenizer accepts.
  return *t.next();
}

TEST(XlsxXml, TypedAttributes) {
  // White space around the number, one plus sign and leading zeros are accepted. A value out of
  // range gives no result and does not wrap: 256 is refused, not read as 0. An unsigned type
  // refuses even "-0", which the signed table below reads as 0.
  const std::pair<std::string_view, std::optional<std::uint8_t>> u8[] = {
      {"255", 255}, {"256", {}}, {" 7 ", 7}, {"+7", 7}, {"-0", {}}, {"7.0", {}}, {"", {}}, {"+", {}}, {"007", 7},
      {"1 2", {}},
  };
  for (const auto& [t, want] : u8) EXPECT_EQ(xml::parse_number<std::uint8_t>(t), want) << t;
  const std::pair<std::string_view, std::optional<std::int16_t>> i16[] = {
      {"-32768", -32768}, {"32768", {}}, {"32767", 32767}, {"-32769", {}}, {"-0", 0}, {"+12", 12},
  };
  for (const auto& [t, want] : i16) EXPECT_EQ(xml::parse_number<std::int16_t>(t), want) << t;
  EXPECT_EQ(xml::parse_number<std::uint64_t>("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(xml::parse_number<std::uint64_t>("18446744073709551616"), std::nullopt);
  // Leading zeros do not count towards overflow, so a text longer than the 20 digits of the
  // maximum can still fit.
  EXPECT_EQ(xml::parse_number<std::uint64_t>("0018446744073709551615"), UINT64_MAX);
  EXPECT_EQ(xml::parse_number<std::uint64_t>("99999999999999999999"), std::nullopt);
  // The 19 digits are UINT64_MAX / 10, so the x stands exactly where a twentieth digit would
  // decide on overflow; it must be refused as a non-digit.
  EXPECT_EQ(xml::parse_number<std::uint64_t>("1844674407370955161x"), std::nullopt);
  EXPECT_EQ(xml::parse_number<std::int32_t>("-2147483648"), INT32_MIN);
  // Unlike the integers, a double out of range still gives a value: infinity when too large, zero
  // when too small. Digits may be missing on one side of the point but not on both, and an
  // exponent needs digits.
  const std::pair<std::string_view, std::optional<double>> f64[] = {
      {"1.5", 1.5}, {" -2 ", -2.0}, {"+.5", 0.5}, {"5.", 5.0}, {"1e3", 1000.0}, {"1E-2", 0.01},
      {"1e", {}},   {"e5", {}},     {".", {}},    {"0x10", {}}, {"1e400", INFINITY}, {"-1e400", -INFINITY},
      {"1e-400", 0.0}, {"Infinity", INFINITY}, {"-inf", -INFINITY}, {"1,5", {}}, {"", {}},
  };
  for (const auto& [t, want] : f64) EXPECT_EQ(xml::parse_number<double>(t), want) << t;
  // NaN is unequal to itself, so it cannot stand in the table above.
  EXPECT_TRUE(std::isnan(*xml::parse_number<double>("NaN")));
  // The attribute x:s is found by its local name s. A value that is not a boolean, like "yes",
  // gives the same empty result as a missing attribute.
  const auto tag = tag_of("<c x:s=\" 3 \" b=\"true\" t=\"yes\"/>");
  EXPECT_EQ(xml::attr_parse<std::uint32_t>(tag, "s"), 3u);
  EXPECT_EQ(xml::attr_bool(tag, "b"), true);
  EXPECT_EQ(xml::attr_bool(tag, "t"), std::nullopt);
  EXPECT_EQ(xml::attr_bool(tag, "none"), std::nullopt);
}

TEST(XlsxXml, ToggleAndNames) {
  // The element alone means on. Only a value read as false turns it off; one that cannot be read,
  // like "bogus", leaves it on.
  EXPECT_TRUE(xml::toggle(tag_of("<b/>")));
  EXPECT_FALSE(xml::toggle(tag_of("<b val=\"0\"/>")));
  EXPECT_FALSE(xml::toggle(tag_of("<b val=\"off\"/>")));
  EXPECT_TRUE(xml::toggle(tag_of("<b val=\"bogus\"/>")));
  EXPECT_TRUE(xml::toggle(tag_of("<b val=\"1\"/>")));
  EXPECT_EQ(xml::name_of(tag_of("<x:c/>")), "c");
  EXPECT_EQ(xml::name_of(tag_of("<c/>")), "c");
  // The streamed readers' rule takes the part after the first colon, the
  // tree's after the last: they could differ only for names with two
  // colons, which the tokenizer refuses, so both agree on every name read.
  EXPECT_EQ(fmt_ooxml::xml::element_of(tag_of("<a:b/>")).name, xml::name_of(tag_of("<a:b/>")));
  EXPECT_FALSE(codec::xml::Tokenizer("<a:b:c/>").next().has_value());
}

TEST(XlsxXml, TextGathering) {
  // Line ends are normalised both in plain text and in CDATA: \r\n and a lone \r each become \n.
  // &nbsp; is not among XML's predefined entities and adds nothing.
  codec::xml::Tokenizer t("<t>a\r\nb<![CDATA[\rc]]>&amp;&#65;&nbsp;</t>");
  std::string out;
  while (true) {
    auto e = t.next();
    ASSERT_TRUE(e.has_value());
    if (e->kind == codec::xml::EventKind::Eof) break;
    // Both helpers see every event, so each must leave the text alone for kinds it does not
    // handle, tags included.
    xml::push_text(out, *e);
    xml::push_ref(out, *e);
  }
  EXPECT_EQ(out, "a\nb\nc&A");
}

TEST(XlsxXml, PreserveRule) {
  // True for white space at either end, Unicode spaces such as U+00A0 and U+3000 included, or for
  // a line feed anywhere. A space or tab inside the text does not need it.
  const std::pair<std::string_view, bool> cases[] = {
      {"", false},    {"a b", false},    {" a", true},         {"a ", true},
      {"a\nb", true}, {"a\xC2\xA0", true}, {"\xE3\x80\x80x", true}, {"a\tb", false},
  };
  for (const auto& [t, want] : cases) EXPECT_EQ(xml::needs_preserve(t), want) << t;
}

TEST(XlsxXml, XEscapes) {
  // An escape is exactly _x, four hex digits of either case and an underscore; a capital X does
  // not count. A surrogate such as D800 stays as text. A failed start must not swallow the next
  // one: in "_x_x0041_" the first "_x" is kept and the rest decodes to A.
  const std::pair<std::string_view, std::string_view> decode[] = {
      {"a_x0041_b", "aAb"}, {"_x004", "_x004"},   {"_x0041", "_x0041"}, {"_x_x0041_", "_xA"},
      {"_x000D_", "\r"},    {"_x005F_", "_"},     {"_xD800_", "_xD800_"}, {"_X0041_", "_X0041_"},
      {"_x00e9_", "\xC3\xA9"}, {"plain", "plain"},
  };
  for (const auto& [in, want] : decode) EXPECT_EQ(xml::decode_x_escapes(in), want) << in;
  // Control characters are escaped up to U+009F, except tab, line feed and carriage return, and so
  // are U+FFFE and U+FFFF. An underscore that would start a valid escape is itself written as
  // _x005F_, so literal text is not decoded later; "_x12" is too short to need it.
  const std::pair<std::string_view, std::string_view> encode[] = {
      {"a\x01" "b", "a_x0001_b"}, {"_x0041_", "_x005F_x0041_"}, {"a_b", "a_b"}, {"\x7F", "_x007F_"},
      {"\xC2\x9F", "_x009F_"},    {"\t\n\r", "\t\n\r"},          {"_x12", "_x12"}, {"\xC2\xA0", "\xC2\xA0"},
      {"\xEF\xBF\xBE\xEF\xBF\xBF", "_xFFFE__xFFFF_"},
  };
  for (const auto& [in, want] : encode) EXPECT_EQ(xml::encode_x_escapes(in), want) << in;
  // The underscore decoded from _x005F_ must not be joined with the following x0041_ and decoded
  // again.
  EXPECT_EQ(xml::decode_x_escapes("_x005F_x0041_"), "_x0041_");
  // decode(encode(x)) = x on random texts built from the pieces that matter.
  std::mt19937 rng(3);
  // Short pieces can join into escapes of their own: "_", "x", "0", "0", "0", "F", "_" give
  // "_x000F_", which uses the full seven pieces a text may have. The NUL needs an explicit length,
  // as it would otherwise end the string.
  const std::string_view pieces[] = {"_x", "_x0041_", "_", "x", "0", "F", "\x01", "\x1F", "\x7F", "\xC2\x85",
                                     "\t", "\xC3\xA9", "_xD800_", "a", "_x005F_", std::string_view("\0", 1),
                                     "\xEF\xBF\xBF"};
  for (int i = 0; i < 2000; ++i) {
    std::string s;
    for (int k = 0, n = static_cast<int>(rng() % 8); k < n; ++k) s += pieces[rng() % std::size(pieces)];
    EXPECT_EQ(xml::decode_x_escapes(xml::encode_x_escapes(s)), s) << s;
  }
}

TEST(XlsxXml, NumberText) {
  // Numbers are written positionally from 1e-5 up to but not including 1e15, and with an exponent
  // outside that range. Negative zero loses its sign.
  const std::pair<double, std::string_view> cases[] = {
      {-0.0, "0"},          {0.0, "0"},
      {1, "1"},             {0.1, "0.1"},
      {1e-5, "0.00001"},    {0.000009, "9e-6"},
      {999999999999999, "999999999999999"}, {1e15, "1e15"},
      {1.5e-7, "1.5e-7"},   {2.5e20, "2.5e20"},
      {1e-6, "1e-6"},       {-2.5, "-2.5"},
      {0.1 + 0.2, "0.30000000000000004"}, {INFINITY, "inf"},
      {-INFINITY, "-inf"},
  };
  for (const auto& [x, want] : cases) EXPECT_EQ(xml::fmt_num(x), want) << x;
  EXPECT_EQ(xml::fmt_num(NAN), "NaN");
}

// The ASCII fast path of the trim gives what the full Unicode trim gives,
// at both ends and for each kind of white space.
TEST(XlsxXml, TrimMatchesUnicodeTrim) {
  // Besides real white space the cases hold look-alikes at the ends: U+0001, the zero-width space
  // U+200B and a combining accent, none of which Unicode counts as white space.
  const std::string_view cases[] = {
      "", "1", " 1", "1 ", "\t12\r\n", "\x0B7\x0C", "\x01" "5\x01", "\xC2\xA0" "42", "42\xC2\xA0",
      "\xE3\x80\x80x\xE3\x80\x80", "\xC2\x85", "a b", "   ", "\xE2\x80\x8B" "9", "x\xCC\x81",
  };
  for (const std::string_view t : cases) EXPECT_EQ(xml::trim(t), engine_formula::value::trim_unicode(t)) << t;
}

// The positional range is written in one step by the shortest fixed form;
// it must give the text of the shortest digits laid out one by one, at the
// range's ends, around powers of ten and over random doubles of every size.
TEST(XlsxXml, NumberTextMatchesShortestDigits) {
  namespace ev = engine_formula::value;
  auto literal = [](double x) {
    // Catches negative zero too, since it compares equal to zero.
    if (x == 0) return std::string("0");
    const auto d = ev::shortest_digits(x);
    const double m = std::fabs(x);
    if (m >= 1e-5 && m < 1e15) return ev::positional_text(d);
    return ev::exponent_text(d, 'e', false, 1);
  };
  // The neighbours of 1e-5 and 1e15 fall on either side of the change of form; the list also holds
  // the smallest and largest positive doubles.
  std::vector<double> xs = {1e-5, std::nextafter(1e-5, 0.0), std::nextafter(1e-5, 1.0), std::nextafter(1e15, 0.0),
                            1e15, 999999999999999.9, 123456789012345.6, 0.1 + 0.2, 1.0 / 3, 2.0 / 3, 5e-324,
                            1.7976931348623157e308, 4503599627370495.5, 0.000123456789012345678};
  // Exponents -6 and 15 lie just outside the positional range, the rest inside it.
  for (int e = -6; e <= 15; ++e) {
    const double p = std::pow(10.0, e);
    for (const double x : {p, std::nextafter(p, 0.0), std::nextafter(p, 2 * p), p * 1.5, p * 9.999999999999999})
      xs.push_back(x);
  }
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-7, 16);
  // Values run from 1e-7 to about 1e17, so both limits are crossed by random numbers as well.
  for (int i = 0; i < 200000; ++i) xs.push_back(mantissa(rng) * std::pow(10.0, exponent(rng)));
  // The upper bound is the bit pattern of the largest finite double, so every pattern drawn is a
  // finite, non-negative number. Drawing bits spreads the values over all exponents, subnormals
  // included.
  std::uniform_int_distribution<std::uint64_t> bits(0, 0x7FEFFFFFFFFFFFFFull);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t b = bits(rng);
    double x;
    std::memcpy(&x, &b, sizeof x);
    xs.push_back(x);
  }
  for (const double x : xs) {
    for (const double v : {x, -x}) ASSERT_EQ(xml::fmt_num(v), literal(v)) << v;
  }
  std::string appended = "x=";
  // append_num adds to what the string holds and does not clear it.
  xml::append_num(appended, 2.5);
  EXPECT_EQ(appended, "x=2.5");
}

// The quick road for plain decimals must give the library's correctly
// rounded value to the bit, or stand aside; and the whole number reader
// must agree with the library on every plain decimal, quick or not.
TEST(XlsxXml, PlainDecimalsMatchTheLibrary) {
  auto library = [](std::string_view t) -> std::optional<double> {
    double x = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), x);
    // The whole text must be consumed, so a valid number followed by other characters counts as no
    // number.
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return x;
  };
  auto same = [](std::optional<double> a, std::optional<double> b) {
    // Comparing bits tells -0 from 0 and catches an error in the last place; two empty results
    // also agree.
    return a.has_value() == b.has_value() && (!a || std::bit_cast<std::uint64_t>(*a) == std::bit_cast<std::uint64_t>(*b));
  };
  // The flag says whether the quick road takes the text. The digits without the point must make an
  // integer of at most 2^53, with at most 22 decimals: 9007199254740992 is taken, one more is not,
  // and 900719925474099.3 fails by the same digits. Up to those limits the integer and the power
  // of ten are both exact doubles, so dividing them rounds only once. Leading zeros are free;
  // signs, exponents and spaces are refused.
  const std::pair<std::string_view, bool> edges[] = {
      {"0", true},  {"0.0", true},  {"7", true},  {"1.", true},  {".5", true},  {"0.1", true},  {"12.345", true},
      {"9007199254740992", true},                 {"9007199254740993", false},  {"900719925474099.3", false},
      {"0.0000000000000000000001", true},         {"1.0000000000000000000001", false},
      {"0.00000000000000000000001", false},       {"4503599627370495.5", false}, {"0000000000000000001", true},
      {"00000000000000000000000000000001.5", true}, {"123456789012345678", false}, {"99999999999999999999", false},
      {"1000000000000000000", false},            {"3.000", true},              {"0.30000000000000004", false},
      {"", false},  {".", false},  {"1.2.3", false}, {"-1", false},  {"+1", false},  {"1e5", false},  {" 1", false},
      {"1 ", false}, {"inf", false}, {"1,5", false},
  };
  for (const auto& [t, quick] : edges) {
    const auto q = xml::parse_plain_decimal(t);
    EXPECT_EQ(q.has_value(), quick) << t;
    if (q) {
      EXPECT_TRUE(same(q, library(t))) << t;
    }
  }
  std::mt19937_64 rng(43);
  std::string t;
  int quick = 0;
  for (int i = 0; i < 300000; ++i) {
    t.clear();
    const auto len = 1 + rng() % 21;
    // About a third of the digits are zeros, which gives many texts with leading zeros and small
    // values.
    for (std::size_t k = 0; k < len; ++k) t += static_cast<char>('0' + (rng() % 4 == 0 ? 0 : rng() % 10));
    // Three texts in four get a point, at any place including both ends. There is at least one
    // digit, so a lone point cannot arise.
    if (rng() % 4 != 0) t.insert(rng() % (t.size() + 1), 1, '.');
    const auto q = xml::parse_plain_decimal(t);
    const auto want = library(t);
    // Standing aside is allowed for any text; only a value that was given is checked.
    if (q) {
      ++quick;
      ASSERT_TRUE(same(q, want)) << t;
    }
    if (want) {
      ASSERT_TRUE(same(xml::parse_number<double>(t), want)) << t;
    }
    if (want) {
      // With the bit comparison, "-0" must come back as negative zero and not as plain zero.
      ASSERT_TRUE(same(xml::parse_number<double>("-" + t), -*want)) << t;
    }
  }
  EXPECT_GT(quick, 100000);  // the random texts do reach the quick road
}

TEST(XlsxXml, ErrorTexts) {
  using fmt_xlsx::Error;
  EXPECT_EQ(Error(Error::Package{fmt_ooxml::error::NoContentTypes{}}).text(), "package has no [Content_Types].xml");
  EXPECT_EQ(Error(Error::Xml{"/xl/sharedStrings.xml", "unclosed tag"}).text(),
            "xml error in /xl/sharedStrings.xml: unclosed tag");
  EXPECT_EQ(Error(Error::Missing{"/xl/workbook.xml"}).text(), "missing part: /xl/workbook.xml");
  EXPECT_EQ(Error(Error::Malformed{"/xl/workbook.xml", "sheet without name"}).text(),
            "malformed /xl/workbook.xml: sheet without name");
  EXPECT_EQ(Error(Error::Unsupported{"date1904"}).text(), "unsupported: date1904");
  // A model error shows its own text, with no prefix added.
  EXPECT_EQ(Error(Error::Model{model_sheet::Error::of(model_sheet::Error::Kind::InvalidRange)}).text(),
            model_sheet::Error::of(model_sheet::Error::Kind::InvalidRange).to_string());
  EXPECT_EQ(Error(Error::Io{"disk full"}).text(), "i/o error: disk full");
  // xml_err takes the part name first and returns a function that turns a tokenizer error into an
  // Error. The position, 3, does not appear in the text.
  const auto e = xml::xml_err("/p.xml")(codec::xml::XmlError{"bad", 3});
  EXPECT_EQ(e.text(), "xml error in /p.xml: bad");
}

TEST(A1, Cells) {
  using P = std::pair<std::uint32_t, std::uint32_t>;
  // Results are row, then column, both from zero. AB10 gives row 9 and column 1 * 26 + 2 - 1 = 27.
  // Either letter case and zeros before the row are fine, but row 0, dollar signs and a trailing
  // space are not. Overlong letters or digits must be refused and not wrap round to a valid cell.
  const std::pair<std::string_view, std::optional<P>> cases[] = {
      {"a1", P{0, 0}},        {"XFD1048576", P{1048575, 16383}}, {"$A$1", {}},  {"A", {}},
      {"1", {}},              {"A0", {}},                        {"A1048577", {}}, {"XFE1", {}},
      {"AAAAAAAAAAAA1", {}},  {"A01", P{0, 0}},                  {"B3 ", {}},   {"AB10", P{9, 27}},
      {"A0000000000001", P{0, 0}}, {"A000", {}},                 {"A10485760", {}}, {"A99999999999", {}},
      {"A1B", {}},            {"A-1", {}},                       {"Z26", P{25, 25}},
  };
  for (const auto& [t, want] : cases) EXPECT_EQ(a1::parse_cell(t), want) << t;
}

// The one-pass cell reader against the rule spelled out: letters (a column
// up to XFD), then nothing but digits read as a row by the formula layer's
// row reader, over random runs of letters, digits and a few other bytes.
TEST(A1, CellsMatchTheLettersThenRowRule) {
  using P = std::pair<std::uint32_t, std::uint32_t>;
  auto rule = [](std::string_view t) -> std::optional<P> {
    std::size_t i = 0;
    std::uint64_t col = 0;
    while (i < t.size() && std::isalpha(static_cast<unsigned char>(t[i]))) {
      // Setting bit 0x20 folds to lower case, and letters count from 1 to 26: XFD is 24 * 676 + 6
      // * 26 + 4 = 16384. The cap keeps a long run of letters from overflowing while staying far
      // above the last column.
      col = std::min<std::uint64_t>(col * 26 + static_cast<std::uint64_t>((t[i] | 0x20) - 'a' + 1), 1u << 30);
      ++i;
    }
    if (i == 0 || i == t.size() || col > 16384) return std::nullopt;
    const std::string_view digits = t.substr(i);
    // Checked first so that parse_row is given digits only.
    for (const char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
    }
    const auto row = engine_formula::ast::parse_row(digits);
    // parse_row already counts from zero, so the limit is 1048575 and the row is returned as it
    // is, while the column still needs 1 taken off.
    if (!row || *row > 1048575) return std::nullopt;
    return P{*row, static_cast<std::uint32_t>(col - 1)};
  };
  std::mt19937 rng(44);
  // The order matters to the indexing below: ten letters, then 13 digits with extra zeros, then
  // the bytes that spoil a name.
  const std::string_view alphabet = "ABCXYZafqz0123456789000$: ";
  std::string t;
  int cells = 0;
  for (int i = 0; i < 200000; ++i) {
    t.clear();
    // Up to four letters and eight digits, so columns past XFD, rows past the last and names
    // lacking either half all occur.
    const auto letters = rng() % 5, digits = rng() % 9;
    for (std::size_t k = 0; k < letters; ++k) t += alphabet[rng() % 10];
    for (std::size_t k = 0; k < digits; ++k) t += alphabet[10 + rng() % 13];
    if (rng() % 8 == 0) t.insert(rng() % (t.size() + 1), 1, alphabet[rng() % alphabet.size()]);
    const auto got = a1::parse_cell(t);
    ASSERT_EQ(got, rule(t)) << t;
    cells += got.has_value();
  }
  EXPECT_GT(cells, 20000);  // the random names do reach real cells
}

TEST(A1, Ranges) {
  using R = engine_formula::CellRect;
  // Dollar signs are accepted here, unlike in parse_cell, and a single cell becomes a range of
  // one.
  EXPECT_EQ(a1::parse_range("$A$1"), (R{0, 0, 0, 0}));
  // The corners may come in any order; the result, as first row, first column, last row, last
  // column, is sorted.
  EXPECT_EQ(a1::parse_range("B3:A1"), (R{0, 0, 2, 1}));
  EXPECT_EQ(a1::parse_range("A1:B2:C3"), std::nullopt);
  EXPECT_EQ(a1::parse_range("A:A"), std::nullopt);
  EXPECT_EQ(a1::parse_range("Sheet1!A1"), std::nullopt);
  EXPECT_EQ(a1::cell_name(0, 0), "A1");
  EXPECT_EQ(a1::cell_name(9, 27), "AB10");
  // Equal corners are written as one cell name, without a colon.
  EXPECT_EQ(a1::range_name(4, 2, 4, 2), "C5");
  EXPECT_EQ(a1::range_name(0, 0, 4, 2), "A1:C5");
  EXPECT_EQ(a1::range_name(0, 0, 0, 16383), "A1:XFD1");
  std::mt19937 rng(5);
  for (int i = 0; i < 1000; ++i) {
    const std::uint32_t r0 = rng() % 1048576, r1 = rng() % 1048576, c0 = rng() % 16384, c1 = rng() % 16384;
    // The corners are sorted before the round trip because parse_range returns them sorted;
    // unsorted ones would not compare equal.
    const R rect{std::min(r0, r1), std::min(c0, c1), std::max(r0, r1), std::max(c0, c1)};
    EXPECT_EQ(a1::parse_range(a1::range_name(rect.r0, rect.c0, rect.r1, rect.c1)), rect);
  }
}

}  // namespace
