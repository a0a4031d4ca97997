// The JSON writer's number and escape forms, and tree round trips.
#include "codec/json/writer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "codec/json/value.h"

namespace codec::json {
namespace {

TEST(JsonWriter, NumberForms) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {1200.0, "1200.0"},
      {1.5, "1.5"},
      {0.1, "0.1"},
      {-2.25, "-2.25"},
      {1e15, "1000000000000000.0"},
      {1234567890123456.0, "1234567890123456.0"},
      {1e16, "1e16"},
      {1.5e17, "1.5e17"},
      {12345678901234567890.0, "1.2345678901234567e19"},
      {0.0001, "0.0001"},
      {0.00001, "0.00001"},
      {0.000012, "0.000012"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {123.456, "123.456"},
      {1e300, "1e300"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::numeric_limits<double>::infinity(), "null"},
      {std::nan(""), "null"},
  };
  for (const Case& c : cases) {
    std::string out;
    append_double(out, c.value);
    EXPECT_EQ(out, c.text) << c.text;
    if (std::isfinite(c.value)) {
      auto back = parse(out);
      ASSERT_TRUE(back) << out;
      EXPECT_EQ(back->as_double(), c.value) << out;
    }
  }
}

// Whole numbers and short decimals skip the general digit search; the text
// must be the one the search gives, for every value, near the edges of the
// shortcut (2^53, six places, 1e-4, neighbours that also read back) and on
// random decimals and bit patterns.
TEST(JsonWriter, ShortDecimalShortcutGivesTheGeneralDigits) {
  std::vector<double> values = {0.0,
                                -0.0,
                                0.07,
                                0.1 + 0.2,
                                1e-4,
                                9.99e-5,
                                1.00001e-4,
                                0.123456,
                                0.1234567,
                                9007199254740991.0,
                                9007199254740992.0,
                                9007199254740993.0,
                                4503599627370495.5,
                                900719925474099.1,
                                90071992547409.91,
                                1e15 + 0.5,
                                123456789012.3456,
                                std::nextafter(0.5, 1.0),
                                std::nextafter(100.0, 0.0),
                                std::nextafter(0.01, 1.0)};
  std::mt19937_64 g(53);
  for (int i = 0; i < 200'000; ++i) {
    const int places = static_cast<int>(g() % 9);
    const auto digits = static_cast<std::int64_t>(g() % (std::uint64_t{1} << (g() % 54)));
    double v = static_cast<double>(digits);
    for (int p = 0; p < places; ++p) v /= 10;
    values.push_back(g() % 2 ? v : -v);
    values.push_back(static_cast<double>(digits) / std::pow(10.0, places));
    std::uint64_t bits = g();
    double any;
    std::memcpy(&any, &bits, sizeof any);
    if (std::isfinite(any)) values.push_back(any);
    values.push_back(std::ldexp(static_cast<double>(g() % 100000), -static_cast<int>(g() % 30)));
  }
  for (double v : values) {
    std::string fast;
    std::string general;
    append_double(fast, v);
    detail::append_double_digits(general, v);
    ASSERT_EQ(fast, general) << general;
  }
}

// The writer finds the shortest digits itself; they must be those of the
// library's search (to_chars), laid out the same way, for every kind of
// double: random bit patterns over all exponents, subnormals, powers of two
// (where the interval below is half as wide) and of ten with their
// neighbours, the edges of the layout (1e16, 1e21, 1e-5, 1e-7) and the
// extremes, each also negated.
TEST(JsonWriter, ShortestDigitsAreTheLibrarySearchs) {
  std::vector<double> values = {std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::epsilon(),
                                1e21, 1e-7, 1e16, 1e-5, 0.1 + 0.2, 1.0 / 3.0, 2.0 / 3.0, 5e-324, 2.2250738585072009e-308};
  auto with_neighbours = [&values](double v) {
    values.push_back(v);
    values.push_back(std::nextafter(v, 0.0));
    values.push_back(std::nextafter(v, std::numeric_limits<double>::infinity()));
  };
  for (int e = -1074; e <= 1023; ++e) with_neighbours(std::ldexp(1.0, e));
  for (int e = -323; e <= 308; ++e) {
    const std::string text = "1e" + std::to_string(e);
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    with_neighbours(v);
  }
  for (double v : {1e21, 1e-7, 1e16, 1e17, 1e-5, 1e-4, 9007199254740992.0}) {
    double x = v;
    for (int i = 0; i < 50; ++i) x = std::nextafter(x, 0.0);
    for (int i = 0; i < 100; ++i) values.push_back(x = std::nextafter(x, 1e300));
  }
  std::mt19937_64 g(1075);
  for (int i = 0; i < 1'500'000; ++i) {
    std::uint64_t bits = g();
    if (i % 8 == 0) bits &= (std::uint64_t{1} << 52) - 1;  // subnormal
    double any;
    std::memcpy(&any, &bits, sizeof any);
    if (std::isfinite(any)) values.push_back(any);
  }
  // Full-precision quotients, as sheets compute them.
  for (int i = 0; i < 300'000; ++i)
    values.push_back(static_cast<double>(static_cast<std::int64_t>(g() % 20'000'001) - 10'000'000) /
                     static_cast<double>(g() % 997 + 3));
  std::string fast;
  std::string general;
  for (double v : values) {
    for (double x : {v, -v}) {
      fast.clear();
      general.clear();
      append_double(fast, x);
      detail::append_double_digits(general, x);
      ASSERT_EQ(fast, general) << general;
    }
  }
}

TEST(JsonWriter, FloatsUseTheirOwnShortestForm) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {{1.1f, "1.1"}, {0.1f, "0.1"}, {16777216.0f, "16777216.0"}, {1e20f, "1e20"}, {-0.0f, "-0.0"}};
  for (const Case& c : cases) {
    std::string out;
    append_float(out, c.value);
    EXPECT_EQ(out, c.text);
  }
}

TEST(JsonWriter, EscapesTheMinimalSet) {
  std::string out;
  append_quoted(out, std::string("a\"b\\c/d\b\f\n\r\t\x01\x1f\x7f\xc3\xa9", 17));
  EXPECT_EQ(out, "\"a\\\"b\\\\c/d\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\xc3\xa9\"");
  std::string nul;
  append_quoted(nul, std::string_view("\0", 1));
  EXPECT_EQ(nul, "\"\\u0000\"");
}

TEST(JsonWriter, PlacesCommasAndWritesCompactly) {
  std::string out;
  Writer w(out);
  w.begin_object();
  w.key("a");
  w.begin_array();
  w.integer(-1);
  w.unsigned_integer(18446744073709551615u);
  w.begin_object();
  w.end_object();
  w.begin_array();
  w.end_array();
  w.null();
  w.end_array();
  w.key("b");
  w.boolean(true);
  w.key("c");
  w.string("x");
  w.end_object();
  EXPECT_EQ(out, R"({"a":[-1,18446744073709551615,{},[],null],"b":true,"c":"x"})");
}

// The quoted form by the byte rules, one byte at a time: the oracle of the
// writer's word-at-a-time tests and copies.
std::string quoted_by_bytes(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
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
          out += ch;
        }
    }
  }
  return out + "\"";
}

TEST(JsonWriter, StringsAndNamesOfEveryLengthFollowTheByteRules) {
  // Each length up to past the short forms (16 bytes), a plain filler with
  // one byte put at each position in turn: bytes that must be escaped and
  // their plain neighbours (0x20, 0x21, 0x23, 0x5b, 0x5d, 0x7f, 0x80, 0xff).
  const std::string_view bytes("\"\\\0\x01\x08\x1f\n\r \x21#[]\x7f\x80\xff", 16);
  for (std::size_t n = 0; n <= 24; ++n) {
    for (std::size_t at = 0; at <= n; ++at) {
      for (char b : bytes) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(i % 2 ? 0xc3 : 'a' + i);
        if (at < n) s[at] = b;
        std::string out;
        Writer w(out);
        w.begin_object();
        w.key(s);
        w.string(s);
        w.key(s);
        w.begin_array();
        w.string(s);
        w.string(s);
        w.end_array();
        w.end_object();
        const std::string q = quoted_by_bytes(s);
        ASSERT_EQ(out, "{" + q + ":" + q + "," + q + ":[" + q + "," + q + "]}") << "length " << n << " at " << at;
        std::string appended;
        append_quoted(appended, s);
        ASSERT_EQ(appended, q);
      }
    }
  }
}

TEST(JsonWriter, TreeRoundTripKeepsOrderAndDuplicates) {
  const char* texts[] = {
      R"({"b":1,"a":[true,false,null],"b":-3,"f":2.0,"g":1e-7,"s":"\"\\\n\u0001/é"})",
      R"([])",
      R"({})",
      R"("")",
      R"([[[{"":{"":[]}}]]])",
  };
  for (const char* t : texts) {
    auto v = parse(t);
    ASSERT_TRUE(v) << t;
    std::string out;
    Writer w(out);
    w.value(*v);
    EXPECT_EQ(out, t);
  }
}

}  // namespace
}  // namespace codec::json
