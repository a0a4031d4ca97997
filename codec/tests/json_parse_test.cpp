// The JSON parser: accepted texts and their trees, and every syntax error
// text with its position.
#include "codec/json/value.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace codec::json {
namespace {

TEST(JsonParse, KeepsOrderDuplicatesAndNumberKinds) {
  auto v = parse(R"( {"b":1,"a":-2,"b":2.5,"s":"x\u00e9\ud83d\ude00\n","n":null,"t":[true,false]} )");
  ASSERT_TRUE(v) << v.error().text();
  const auto& o = v->as_object();
  ASSERT_EQ(o.size(), 6u);
  EXPECT_EQ(o[0].key, "b");
  EXPECT_EQ(o[0].value.kind(), ValueKind::Unsigned);
  EXPECT_EQ(o[1].value.kind(), ValueKind::Signed);
  EXPECT_EQ(o[1].value.as_signed(), -2);
  EXPECT_EQ(o[2].key, "b");
  EXPECT_EQ(o[2].value.kind(), ValueKind::Float);
  EXPECT_EQ(o[3].value.as_string(), "x\xc3\xa9\xf0\x9f\x98\x80\n");
  EXPECT_TRUE(o[4].value.is_null());
  EXPECT_EQ(v->find("b")->as_unsigned(), 1u);
}

// The kind follows the spelling and the range. Without a point or exponent a number is Unsigned up
// to 18446744073709551615, or Signed with a minus sign down to -9223372036854775808; one step
// beyond either bound it becomes Float. A point or an exponent makes it Float even when whole, as
// 5.0 is.
TEST(JsonParse, NumberKinds) {
  struct Case {
    const char* text;
    ValueKind kind;
    double as_double;
  } cases[] = {
      {"0", ValueKind::Unsigned, 0},
      {"-0", ValueKind::Signed, 0},
      {"18446744073709551615", ValueKind::Unsigned, 18446744073709551615.0},
      {"18446744073709551616", ValueKind::Float, 18446744073709551616.0},
      {"9999999999999999999", ValueKind::Unsigned, 9999999999999999999.0},
      {"99999999999999999999", ValueKind::Float, 99999999999999999999.0},
      {"184467440737095516150", ValueKind::Float, 184467440737095516150.0},
      {"-9223372036854775808", ValueKind::Signed, -9223372036854775808.0},
      {"-9223372036854775809", ValueKind::Float, -9223372036854775809.0},
      {"5.0", ValueKind::Float, 5},
      {"5e0", ValueKind::Float, 5},
      {"1E+2", ValueKind::Float, 100},
      {"1e-400", ValueKind::Float, 0},
      {"-1.5e-3", ValueKind::Float, -0.0015},
  };
  for (const Case& c : cases) {
    auto v = parse(c.text);
    ASSERT_TRUE(v) << c.text << ": " << v.error().text();
    // as_double works on the three number kinds, so one column serves the whole table. The
    // comparison treats -0 and 0 as equal; the kind is what sets "-0" apart.
    EXPECT_EQ(v->kind(), c.kind) << c.text;
    EXPECT_EQ(v->as_double(), c.as_double) << c.text;
  }
  EXPECT_EQ(parse("-9223372036854775808")->as_signed(), INT64_MIN);
}

TEST(JsonParse, SyntaxErrorsWithPositions) {
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"x", "expected value at line 1 column 1"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\":1,2}", "key must be a string at line 1 column 8"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
      {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\ud800x\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\ud800\\n\"", "unexpected end of hex escape at line 1 column 9"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xc3(\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-a", "invalid number at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"1e400", "number out of range at line 1 column 5"},
      {"-1e400", "number out of range at line 1 column 6"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"[\n1,\n  ]", "trailing comma at line 3 column 3"},
      {"{\n\"a\":\n@}", "expected value at line 3 column 1"},
  };
  for (const Case& c : cases) {
    auto v = parse(c.text);
    ASSERT_FALSE(v) << c.text;
    EXPECT_EQ(v.error().text(), c.error) << c.text;
  }
}

// A string long enough to be decoded straight into its buffer (a document
// carried as one member) decodes as the same pieces would in a short one,
// wherever the pieces fall against the road's start and the text's end.
TEST(JsonParse, LongStringsDecodeLikeShortOnes) {
  // Left is the text as it stands in the document, right the bytes it must decode to. The last
  // piece is itself a small JSON object with its quotes escaped.
  const std::pair<std::string, std::string> pieces[] = {
      {"plain text", "plain text"},
      {"0123456789abcdefghij", "0123456789abcdefghij"},
      {"\\\"", "\""},
      {"\\\\", "\\"},
      {"\\/", "/"},
      {"\\b", "\b"},
      {"\\f", "\f"},
      {"\\n", "\n"},
      {"\\r", "\r"},
      {"\\t", "\t"},
      {"\\u0041", "A"},
      {"\\u00e9", "\xc3\xa9"},
      {"\\ud83d\\ude00", "\xf0\x9f\x98\x80"},
      {"\xc3\xa9", "\xc3\xa9"},
      {"\xe2\x82\xac", "\xe2\x82\xac"},
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"{\\\"r\\\":12,\\\"c\\\":3,\\\"input\\\":\\\"x\\\"}", "{\"r\":12,\"c\":3,\"input\":\"x\"}"},
  };
  std::mt19937 rng(33);
  for (std::size_t target : {std::size_t{65535}, std::size_t{65536}, std::size_t{65537}, std::size_t{70001},
                             std::size_t{300000}}) {
    for (int round = 0; round < 8; ++round) {
      std::string encoded, decoded;
      // The size is counted on the decoded side. No piece decodes to nothing, so the loop ends,
      // and since the longest gives 26 bytes the result passes the target by at most 25.
      while (decoded.size() < target) {
        const auto& [e, d] = pieces[rng() % std::size(pieces)];
        encoded += e;
        decoded += d;
      }
      // Alone (the text ends with the string), inside a document with more
      // after it, and as a key.
      auto alone = parse("\"" + encoded + "\"");
      ASSERT_TRUE(alone) << alone.error().text();
      ASSERT_EQ(alone->as_string(), decoded) << target << " " << round;

      std::string after(1000000, 'y');
      // A million bytes follow the string under test, and a short escaped string comes last: it
      // decodes properly only if the parser resumes exactly after the closing quote of the long
      // ones.
      auto inside = parse("[\"" + encoded + "\",\"" + after + "\",\"a\\u0042\\n\"]");
      ASSERT_TRUE(inside) << inside.error().text();
      const auto& items = inside->as_array();
      ASSERT_EQ(items.size(), 3u);
      ASSERT_EQ(items[0].as_string(), decoded);
      EXPECT_EQ(items[1].as_string(), after);
      EXPECT_EQ(items[2].as_string(), "aB\n");
      // The room taken for the rest of the text is given back (what is left
      // is no more than growing by doubling leaves).
      EXPECT_LT(items[0].as_string().capacity(), 2 * decoded.size() + 4096);

      auto keyed = parse("{\"" + encoded + "\":1}");
      ASSERT_TRUE(keyed) << keyed.error().text();
      ASSERT_EQ(keyed->as_object().size(), 1u);
      EXPECT_EQ(keyed->as_object()[0].key, decoded);
    }
  }
}

// The string faults of a short string, after a long run of text: the same
// fault at the same place.
TEST(JsonParse, LongStringFaultsKeepTheirPositions) {
  // The tails hold no opening quote; the loop adds it before the run. Tails without a closing
  // quote test the end of input, the others a fault inside the string.
  struct Case {
    std::string tail;  // the string's text after the long run
    const char* message;
    std::size_t column;  // of the fault, counted within `tail`
  } cases[] = {
      {"abc", "EOF while parsing a string", 3},
      {"\\", "EOF while parsing a string", 1},
      {"\\x\"", "invalid escape", 2},
      {"\\u12G4\"", "invalid escape", 5},
      {"\\u12", "EOF while parsing a string", 4},
      {"\\udc00\"", "lone leading surrogate in hex escape", 6},
      {"\\ud800x\"", "unexpected end of hex escape", 7},
      {"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string", 2},
      {"\\n\x1f\"", "control character (\\u0000-\\u001F) found while parsing a string", 3},
      {"\xff\"", "invalid unicode code point", 1},
      {"\xc3(\"", "invalid unicode code point", 1},
      {"\xed\xa0\x80\"", "invalid unicode code point", 1},
      {"\xe2\x82", "EOF while parsing a string", 2},
  };
  // The first run is plain letters; the second mixes escaped quotes with a two-byte character, ten
  // bytes a round up to 140000. Since the expected column uses run.size(), columns have to count
  // bytes of the source, not characters or decoded bytes.
  for (const std::string& run : {std::string(70000, 'a'), [] {
                                   std::string r;
                                   while (r.size() < 140000) r += "\\\"r\\\":1,\xc3\xa9";
                                   return r;
                                 }()}) {
    for (const Case& c : cases) {
      auto v = parse("\"" + run + c.tail);
      ASSERT_FALSE(v) << c.tail;
      // The 1 is the opening quote. With the plain run and the tail abc the column is 1 + 70000 +
      // 3 = 70004.
      EXPECT_EQ(v.error().text(),
                std::string(c.message) + " at line 1 column " + std::to_string(1 + run.size() + c.column))
          << c.tail;
    }
  }
}

// The limit counts open arrays and objects alike: 127 levels pass and 128 fail. The 127 nested
// objects hold a number, which adds no level, and wrapping them once more crosses the limit.
TEST(JsonParse, DepthLimit) {
  auto nested = [](std::size_t n, char open, char close) { return std::string(n, open) + std::string(n, close); };
  EXPECT_TRUE(parse(nested(127, '[', ']')));
  auto deep = parse(nested(128, '[', ']'));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().message, "recursion limit exceeded");
  std::string objects;
  for (int i = 0; i < 127; ++i) objects += "{\"a\":";
  objects += "1" + std::string(127, '}');
  EXPECT_TRUE(parse(objects));
  EXPECT_FALSE(parse("{\"a\":" + objects + "}"));
  // Far deeper than the limit fails cleanly instead of exhausting the stack.
  EXPECT_FALSE(parse(nested(100000, '[', ']')));
}

// Form feed and vertical tab count as space for the C library's isspace but not for JSON, so they
// are refused both before and after a value.
TEST(JsonParse, WhitespaceIsOnlyTheFourJsonBytes) {
  EXPECT_TRUE(parse(" \t\r\n1 \t\r\n"));
  EXPECT_FALSE(parse("\f1"));
  EXPECT_FALSE(parse("1\v"));
}

}  // namespace
}  // namespace codec::json
