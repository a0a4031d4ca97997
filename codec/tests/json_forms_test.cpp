// Forms of the generic reader and writer beyond plain records: sets of
// indices, a tagged kind flattened into its owner, adjacent kinds with
// named unit variants and a canonical form after reading, one-member
// records read as their member, and texts written as valid UTF-8.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <charconv>
#include <cstring>
#include <set>
#include <string>
#include <variant>

#include "codec/json.h"
#include "codec/json/testing.h"

namespace forms {

namespace cj = codec::json;

// Duplicates and order vanish in the set itself: [5,0,5,2] becomes {0,2,5}, and writing walks it
// in ascending order.
struct Picked {
  std::set<std::uint32_t> items;
  static constexpr auto json = cj::members("Picked", cj::required("items", &Picked::items));
};

namespace shape {
struct Circle {
  double radius = 0;
  static constexpr auto json = cj::members("Circle", cj::required("radius", &Circle::radius));
};
struct Box {
  std::uint32_t w = 0;
  // This initial value and the 1u in the description have to agree: a Box read from {"w":4} takes
  // h from the description, a Box built in code takes it from here, and an h of 1 is left out when
  // written.
  std::uint32_t h = 1;
  static constexpr auto json =
      cj::members("Box", cj::required("w", &Box::w), cj::defaulted("h", &Box::h, 1u).skip_if_default());
};
// Carries no members and no description, so {"kind":"dot","radius":1} reads with radius ignored
// and writes the tag alone.
struct Dot {};
}  // namespace shape

struct Shape : std::variant<shape::Circle, shape::Box, shape::Dot> {
  using variant::variant;
  static constexpr auto json = cj::tagged<Shape>("Shape", "kind", cj::alt<shape::Circle>("circle"),
                                                 cj::alt<shape::Box>("box"), cj::alt<shape::Dot>("dot"));
};

// A record with its own member first and a tagged kind flattened into it.
struct Placed {
  std::uint32_t at = 0;
  Shape shape;
  // The order given here is the written order, so "at" comes out before "kind" even when the text
  // had it last. Flattening puts the tag and the kind's members beside "at" in one object, and a
  // record with a flattened member has no array form.
  static constexpr auto json = cj::members("Placed", cj::required("at", &Placed::at), cj::flatten(&Placed::shape));
};

namespace cell {
struct Empty {};
// Always finite; a number that is not becomes a fault.
struct Number {
  double value = 0;
  static constexpr auto json = cj::transparent(&Number::value);
  // Runs on the value just read. isfinite refuses NaN as well as both infinities.
  static cj::Status validate(const Number& n) {
    if (std::isfinite(n.value)) return {};
    return std::unexpected(cj::errors::custom("number out of range"));
  }
};
// Never empty: an empty text reads as Empty.
struct Text {
  std::string value;
  static constexpr auto json = cj::transparent(&Text::value);
};
}  // namespace cell

struct Cell : std::variant<cell::Empty, cell::Number, cell::Text> {
  using variant::variant;
  // get_if gives null for the other kinds, which pass through untouched. emplace destroys the Text
  // that t points at, so nothing may use t after it. With this step {"t":"text","v":""} and
  // {"t":"empty"} end as the same value and write the same text.
  static void canonical(Cell& c) {
    if (auto* t = std::get_if<cell::Text>(&c); t && t->value.empty()) c.emplace<cell::Empty>();
  }
  // "t" holds the tag and "v" the content. unit_variant_named makes a refusal say "expected unit
  // variant Cell::Empty" rather than just "expected unit". after_read covers the array form too:
  // ["text",""] also ends as Empty.
  static constexpr auto json = cj::adjacent<Cell>("Cell", "t", "v", cj::alt<cell::Empty>("empty"),
                                                  cj::alt<cell::Number>("number"), cj::alt<cell::Text>("text"))
                                   .unit_variant_named()
                                   .after_read(&Cell::canonical);
};

// RepairedText matters when writing: ill-formed bytes become U+FFFD, since the parser refuses
// invalid UTF-8 and could not read the raw bytes back.
struct Kept {
  std::string xml;
  std::optional<std::string> extra;
  static constexpr auto json =
      cj::members("Kept", cj::required("xml", &Kept::xml).with<cj::RepairedText>(),
                  cj::optional_trailing("extra", &Kept::extra).with<cj::RepairedText>().skip_if_empty());
};

using cj::testing::ModeCase;
using cj::testing::read_as;
// Plain function pointers, so that readers of different records fit the same ModeCase table.
constexpr auto kPicked = &read_as<Picked>;
constexpr auto kPlaced = &read_as<Placed>;
constexpr auto kCell = &read_as<Cell>;

TEST(JsonForms, SetsReadAnyOrderAndWriteAscending) {
  const ModeCase cases[] = {
      {kPicked, R"({"items":[5,0,5,2]})", R"({"items":[0,2,5]})", ""},
      {kPicked, R"({"items":[]})", R"({"items":[]})", ""},
      {kPicked, R"({"items":[4294967295]})", R"({"items":[4294967295]})", ""},
      {kPicked, R"({"items":[1,-1]})", "error: invalid value: integer `-1`, expected u32",
       "error: invalid value: integer `-1`, expected u32"},
      {kPicked, R"({"items":[2.0]})", "error: invalid type: floating point `2.0`, expected u32",
       "error: invalid type: floating point `2.0`, expected u32"},
      {kPicked, R"({"items":null})", "error: invalid type: null, expected a sequence",
       "error: invalid type: null, expected a sequence"},
  };
  cj::testing::expect_both_modes(cases);
}

// The tag may follow the members it governs: in the second row "w" comes before "kind", so it can
// be judged only once the kind is known.
TEST(JsonForms, FlattenedTaggedKind) {
  const ModeCase cases[] = {
      // The owner's member first, then the tag and the kind's members.
      {kPlaced, R"({"kind":"circle","radius":2,"at":3})", R"({"at":3,"kind":"circle","radius":2.0})", ""},
      {kPlaced, R"({"at":1,"w":4,"kind":"box","extra":[1,{"a":2}]})", R"({"at":1,"kind":"box","w":4})", ""},
      {kPlaced, R"({"at":1,"kind":"dot","radius":1})", R"({"at":1,"kind":"dot"})", ""},
      {kPlaced, R"({"kind":"dot"})", "error: missing field `at`", "error: missing field `at`"},
      {kPlaced, R"({"at":0})", "error: missing field `kind`", "error: missing field `kind`"},
      {kPlaced, R"({"at":0,"kind":"box"})", "error: missing field `w`", "error: missing field `w`"},
      {kPlaced, R"({"at":0,"kind":"box","w":1,"w":2})", "error: duplicate field `w`",
       "error: duplicate field `w`"},
      {kPlaced, R"({"at":0,"at":1,"kind":"dot"})", "error: duplicate field `at`",
       "error: duplicate field `at`"},
      {kPlaced, R"({"at":0,"kind":"Box"})",
       "error: unknown variant `Box`, expected one of `circle`, `box`, `dot`",
       "error: unknown variant `Box`, expected one of `circle`, `box`, `dot`"},
      // No array form.
      {kPlaced, R"([0,"dot"])", "error: invalid type: sequence, expected struct Placed",
       "error: invalid type: sequence, expected struct Placed"},
  };
  cj::testing::expect_both_modes(cases);
}

TEST(JsonForms, AdjacentNamedUnitAndCanonicalForm) {
  const ModeCase cases[] = {
      {kCell, R"({"t":"empty"})", R"({"t":"empty"})", ""},
      {kCell, R"({"v":null,"t":"empty"})", R"({"t":"empty"})", ""},
      {kCell, R"({"t":"empty","v":0})",
       "error: invalid type: integer `0`, expected unit variant Cell::Empty",
       "error: invalid type: integer `0`, expected unit variant Cell::Empty"},
      {kCell, R"({"v":3,"t":"number"})", R"({"t":"number","v":3.0})", ""},
      {kCell, R"({"t":"number","v":"3"})",
       "error: invalid type: string \"3\", expected f64",
       "error: invalid type: string \"3\", expected f64"},
      {kCell, R"({"t":"text","v":""})", R"({"t":"empty"})", ""},
      {kCell, R"(["text",""])", R"({"t":"empty"})", ""},
      {kCell, R"(["empty"])", "error: invalid length 1, expected adjacently tagged enum Cell",
       "error: invalid length 1, expected adjacently tagged enum Cell"},
  };
  cj::testing::expect_both_modes(cases);

  // Written through the description's constant tokens or through the
  // description object, the bytes are the same.
  for (const Cell& c : {Cell(cell::Empty{}), Cell(cell::Number{-2.5}), Cell(cell::Text{"a\"b"})}) {
    std::string direct;
    cj::Writer w(direct);
    Cell::json.write(w, c);
    EXPECT_EQ(*cj::write(c), direct);
  }

  // A number no text can carry, from a value built in code: the member's check.
  cj::Value::Object obj;
  // The tree is built by hand because the parser refuses a number such as 1e400, so text gives no
  // infinity for Number::validate to see.
  obj.push_back({"t", cj::Value("number")});
  obj.push_back({"v", cj::Value(std::numeric_limits<double>::infinity())});
  auto r = cj::read_value<Cell>(cj::Value(std::move(obj)));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "number out of range");
}

TEST(JsonForms, RepairedTextAlwaysReadsBack) {
  // The byte ff is no UTF-8 at all and c3 lacks its continuation byte, so each becomes one U+FFFD
  // while the "(" after c3 survives. In the second text ed a0 80 encodes a surrogate, which UTF-8
  // forbids, and its three bytes become three replacements.
  Kept k{std::string("a\"b\\\n\xff\xc3(c\xe2\x82\xac"), std::string("\xed\xa0\x80")};
  auto out = cj::write(k);
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, "{\"xml\":\"a\\\"b\\\\\\n\xef\xbf\xbd\xef\xbf\xbd(c\xe2\x82\xac\","
                  "\"extra\":\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"}");
  auto back = cj::read<Kept>(*out);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(back->xml, "a\"b\\\n\xef\xbf\xbd\xef\xbf\xbd(c\xe2\x82\xac");
  // Valid text is written as it is, and reads back unchanged.
  Kept plain{"<a b=\"1\">\xc3\xa9</a>", std::nullopt};
  auto again = cj::read<Kept>(*cj::write(plain));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->xml, plain.xml);
  EXPECT_FALSE(again->extra);
}

// The general escape form against the plain rule, byte by byte, over texts
// long enough to cross the writer's pieces.
TEST(JsonForms, EscapesMatchTheRuleOverLongTexts) {
  auto reference = [](std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (unsigned char c : s) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
          } else {
            out += static_cast<char>(c);
          }
      }
    }
    return out + "\"";
  };
  std::mt19937 rng(11);
  for (std::size_t size : {0u, 1u, 7u, 8u, 9u, 63u, 65535u, 65536u, 65537u, 200000u}) {
    for (int density : {0, 1, 10, 100}) {
      std::string s(size, 'a');
      for (char& c : s) {
        // One draw picks the class of byte. A density of 100 replaces every byte with one below
        // 0x24; at density 0 the draw still yields lone bytes 0x80 to 0xBF when divisible by 7,
        // and otherwise backslashes when divisible by 11. These texts are therefore mostly not
        // valid UTF-8, which append_quoted copies as it is.
        const unsigned r = rng() % 100;
        if (static_cast<int>(r) < density) c = static_cast<char>(rng() % 0x24);  // controls, quote, backslash
        else if (r % 7 == 0) c = static_cast<char>(0x80 + rng() % 0x40);
        else if (r % 11 == 0) c = '\\';
      }
      // The leading x shows that append_quoted adds to the buffer and keeps what was there.
      std::string out = "x";
      cj::append_quoted(out, s);
      EXPECT_EQ(out, "x" + reference(s)) << size << " " << density;
    }
  }
}

// Short decimals take a quick road in the parser: they must read exactly as
// the general conversion reads them.
TEST(JsonForms, QuickDecimalsReadAsTheGeneralConversion) {
  std::mt19937_64 rng(5);
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    if (rng() % 2) text += '-';
    const int whole = static_cast<int>(rng() % 17);
    const int fraction = static_cast<int>(rng() % 17);
    // JSON allows no leading zero before further digits, so with two or more whole digits the
    // first is drawn from 1 to 9. A single digit may be 0.
    text += std::to_string(whole > 1 ? 1 + rng() % 9 : rng() % 10);
    for (int k = 1; k < whole; ++k) text += static_cast<char>('0' + rng() % 10);
    // At least one digit follows the point, as JSON requires: the loop runs fraction + 1 times.
    // With whole at 0 the point is forced, giving texts such as 0.5.
    if (fraction > 0 || whole == 0) {
      text += '.';
      for (int k = 0; k <= fraction; ++k) text += static_cast<char>('0' + rng() % 10);
    }
    // The exponent runs from -30 to 29, so no text here leaves the range of a double and
    // from_chars reports no error.
    if (rng() % 3 == 0) text += "e" + std::to_string(static_cast<int>(rng() % 60) - 30);
    auto v = cj::parse(text);
    double expected = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), expected);
    ASSERT_TRUE(v) << text;
    ASSERT_EQ(ec, std::errc()) << text;
    if (v->kind() != cj::ValueKind::Float) continue;  // integers are not converted
    const double got = v->as_double();
    // Comparing bytes is stricter than ==: it tells -0.0 from 0.0 and a difference in the last
    // bit.
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text;
  }
}

}  // namespace forms
