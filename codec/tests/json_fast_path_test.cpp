// The parser's shortcuts against its plain paths: strings scanned eight bytes
// at a time, numbers checked without conversion, deferred arrays checked in
// the building pass, elements parsed over the storage of the one before and
// long arrays found again through the index. Each must give the tree, the
// failure text and the position that the whole-tree parse gives.
#include "codec/json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace fast_path_demo {

namespace cj = codec::json;

// Records of every reading feature, read from lists streamed member by
// member and from lists read whole.
struct Info {
  std::optional<double> width;
  bool hidden = false;
  static constexpr auto json = cj::members("Info", cj::optional("width", &Info::width).skip_if_empty(),
                                           cj::defaulted("hidden", &Info::hidden).skip_if_default());
};
struct Col {
  std::uint32_t col = 0;
  Info info;
  static cj::Status validate(const Col& c) {
    if (c.info.width && (!std::isfinite(*c.info.width) || *c.info.width < 0))
      return std::unexpected(cj::errors::custom("invalid width"));
    return {};
  }
  static constexpr auto json = cj::members("Col", cj::required("col", &Col::col), cj::flatten(&Col::info));
};
// Described outside the struct: its check reads members, which a static
// member's initializer inside the struct may not (clang refuses it).
struct Strict {
  bool a = false;
  std::string b;
  std::vector<std::uint32_t> marks;
};
constexpr auto json_description(cj::type_t<Strict>) {
  return cj::members("Strict", cj::defaulted("a", &Strict::a), cj::defaulted("b", &Strict::b).skip_if_empty(),
                     cj::defaulted("marks", &Strict::marks).skip_if_empty())
      .deny_unknown_fields()
      .validate([](const Strict& s) -> cj::Status {
        if (s.a && s.b.empty()) return std::unexpected(cj::errors::custom("a needs b"));
        return {};
      });
}
struct Sheet {
  std::vector<Col> cols;
  std::vector<Strict> rows;
  static constexpr auto json = cj::members("Sheet", cj::defaulted("cols", &Sheet::cols).streamed(),
                                           cj::defaulted("rows", &Sheet::rows).streamed());
};
struct Book {
  std::vector<Sheet> sheets;
  static constexpr auto json = cj::members("Book", cj::required("sheets", &Book::sheets).streamed());
};
struct WholeSheet {
  std::vector<Col> cols;
  std::vector<Strict> rows;
  static constexpr auto json = cj::members("Sheet", cj::defaulted("cols", &WholeSheet::cols),
                                           cj::defaulted("rows", &WholeSheet::rows));
};
struct WholeBook {
  std::vector<WholeSheet> sheets;
  static constexpr auto json = cj::members("Book", cj::required("sheets", &WholeBook::sheets));
};

TEST(JsonFastPath, MemberWiseRecordsEqualWholeReads) {
  const char* texts[] = {
      R"({"sheets":[{"cols":[{"col":1,"width":2.5},{"hidden":true,"col":2}],"rows":[{"a":true,"b":"x"},{}]}]})",
      R"({"sheets":[{"rows":[{"marks":[1,2,3]},[true,"b"]]},[[{"col":3}]]]})",
      R"({"sheets":[{"cols":[{"col":1,"width":-1}]}]})",
      R"({"sheets":[{"cols":[{"width":1}]}]})",
      R"({"sheets":[{"cols":[{"col":1,"col":2}]}]})",
      R"({"sheets":[{"cols":[{"col":1,"hidden":"no"}]}]})",
      R"({"sheets":[{"rows":[{"a":true}]}]})",
      R"({"sheets":[{"rows":[{"b":"x","c":1}]}]})",
      R"({"sheets":[{"rows":[{"b":"x","b":"y"}]}]})",
      R"({"sheets":[{"rows":[{"marks":[1,-2]}]}]})",
      R"({"sheets":[{"rows":[{"marks":{}}]}]})",
      R"({"sheets":[{"rows":[1]}]})",
      R"({"sheets":[{"rows":[{"a":null}]}]})",
      R"({"sheets":[{},{"cols":[],"cols":[]}]})",
      R"({"sheets":[{"other":[{"x":1}],"rows":[{"b":"\u00e9\ud83d\ude00"}]}]})",
      "{\"sheets\":[{\"rows\":[\n{\"b\":\"x\"},\n{\"a\":true}]}]}",
      R"({"sheets":[1]})",
  };
  for (const char* text : texts) {
    auto streamed = cj::read<Book>(text);
    auto whole = cj::read<WholeBook>(text);
    ASSERT_EQ(streamed.has_value(), whole.has_value()) << text;
    if (!whole) {
      EXPECT_EQ(streamed.error().text(), whole.error().text()) << text;
      continue;
    }
    EXPECT_EQ(*cj::write(*streamed), *cj::write(*whole)) << text;
  }
}

}  // namespace fast_path_demo

namespace codec::json {
namespace {

// Elements whose text crosses every kind of shortcut: escapes, surrogate
// pairs, multi-byte sequences, numbers at the edges of their kinds and of a
// double's range, nesting and member lists of changing length.
const std::vector<std::string>& good_elements() {
  static const std::vector<std::string> elements = {
      R"("")",
      R"("plain text that runs over several words of eight bytes")",
      R"("a\"b\\c\/d\be\ff\ng\rh\ti")",
      R"("\u0041\u00e9\u20ac\ud83d\ude00 tail after the pair")",
      "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 and more text to cross a word\"",
      R"("12345678\"12345678\\12345678")",
      "0", "-0", "18446744073709551615", "18446744073709551616", "-9223372036854775808",
      "-9223372036854775809", "1.5", "-0.25e-3", "1E+2", "1e-400", "1e308", "-1.7976931348623157e308",
      "1" + std::string(308, '0'),
      "0." + std::string(400, '0') + "1",
      "true", "false", "null", "[]", "{}",
      R"({"row":1,"col":2,"input":"=A1*2","style":3})",
      R"({"row":1})",
      R"({"a":[1,[2,[3]],{"b":{}}],"a":"dup"})",
      R"([1,"two",[3.5,{"four":null}],true])",
      R"({"row":4,"col":5,"input":"x\u00e9y"})",
  };
  return elements;
}

// Element texts with a fault, one per kind of failure and place.
const std::vector<std::string>& bad_elements() {
  static const std::vector<std::string> elements = {
      R"("abc)", R"("a\x")", R"("\u12G4")", R"("\u12)", R"("\udc00")", R"("\ud800x")", R"("\ud800\n")",
      R"("\ud800\u0041")", "\"abcdefghij\x01\"", "\"abcdefghijkl\xff\"", "\"abcdefgh\xc3(\"",
      "\"abcdefgh\xed\xa0\x80\"", "\"abcdefghijklmn\xe2\x82", "-", "-a", "01", "1.", "1.e5", "1e", "1e+x",
      "1e400", "-1e400", "1" + std::string(309, '0'), "-1" + std::string(309, '0') + ".5", "tru", "trux",
      "nul", "x", "[1,]", "[1 2]", R"({"a":1,})", R"({"a" 1})", R"({"a":1 "b":2})", "{1:2}", R"({"a":)",
      std::string(130, '[') + std::string(130, ']'),
  };
  return elements;
}

constexpr std::array<std::string_view, 1> kListKey{"list"};

// `{"list":[e0,e1,...],"after":1}` behind `pad` blanks, so the elements
// start at each offset within a word.
std::string wrap(const std::vector<std::string>& elements, std::size_t pad) {
  std::string text(pad, ' ');
  text += R"({"list":[)";
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i) text += ',';
    text += elements[i];
  }
  text += R"(],"after":1})";
  return text;
}

// The elements of the deferred "list" of `text`, streamed over one reused
// value, each copied out.
std::vector<Value> streamed_list(const std::string& text, const Value& root, const ArrayIndex* index) {
  std::vector<Value> out;
  const Value* list = root.find("list");
  EXPECT_TRUE(list && list->is_deferred());
  if (!list || !list->is_deferred()) return out;
  ElementStream elements(text, list->as_deferred(), {}, index);
  Value element;
  for (;;) {
    auto more = elements.next(element);
    EXPECT_TRUE(more) << more.error().text();
    if (!more || !*more) break;
    EXPECT_EQ(element.end_offset() <= list->as_deferred().end, true);
    out.push_back(element);
  }
  EXPECT_EQ(out.size(), list->as_deferred().count);
  return out;
}

TEST(JsonFastPath, StreamedElementsEqualTheWholeTree) {
  for (std::size_t pad = 0; pad < 9; ++pad) {
    // Forwards and backwards, so each element is parsed over others of
    // every kind.
    std::vector<std::string> elements = good_elements();
    for (int round = 0; round < 2; ++round) {
      const std::string text = wrap(elements, pad);
      auto whole = parse(text);
      ASSERT_TRUE(whole) << whole.error().text();
      ArrayIndex index;
      auto deferred = parse(text, kListKey, &index);
      ASSERT_TRUE(deferred) << deferred.error().text();
      EXPECT_EQ(deferred->find("after")->as_unsigned(), 1u);
      const Value::Array& expected = whole->find("list")->as_array();
      for (const ArrayIndex* lookup : {static_cast<const ArrayIndex*>(&index), static_cast<const ArrayIndex*>(nullptr)}) {
        std::vector<Value> got = streamed_list(text, *deferred, lookup);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
          EXPECT_EQ(got[i], expected[i]) << elements[i];
          EXPECT_EQ(got[i].end_offset(), expected[i].end_offset()) << elements[i];
          EXPECT_EQ(got[i].kind(), expected[i].kind()) << elements[i];
        }
      }
      std::reverse(elements.begin(), elements.end());
    }
  }
}

// A string parsed over an equal one is kept as it stands: each element here
// follows one whose strings agree with it in part (the same text, a first
// run that an escape or a multi-byte sequence continues, a prefix, a longer
// text, an empty one), in members, keys and values, so a kept string that
// should have changed shows.
TEST(JsonFastPath, StringsParsedOverEqualOnes) {
  const std::vector<std::string> elements = {
      R"({"t":"text","v":"ab"})",      R"({"t":"text","v":"ab"})",        R"({"t":"text","v":"ab\n"})",
      R"({"t":"text","v":"ab"})",      "{\"t\":\"text\",\"v\":\"ab\xc3\xa9\"}", R"({"t":"text","v":"a"})",
      R"({"t":"text","v":""})",        R"({"t":"text","v":"abc"})",       R"({"t\u0041":"text","v":"abc"})",
      R"({"t":"text","v":"abc"})",     R"({"tt":"tex","v":"abc"})",       R"({"t":"text","v":"\"abc"})",
      R"({"t":"text","v":"abc"})",     R"(["ab","ab","ab\/","ab"])",      R"(["ab","ab"])",
      R"("ab")",                       R"("ab")",                         R"({"v":"ab","t":"text"})",
  };
  const std::string text = wrap(elements, 0);
  auto whole = parse(text);
  ASSERT_TRUE(whole) << whole.error().text();
  auto deferred = parse(text, kListKey);
  ASSERT_TRUE(deferred) << deferred.error().text();
  const Value::Array& expected = whole->find("list")->as_array();
  const std::vector<Value> got = streamed_list(text, *deferred, nullptr);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << elements[i];
}

// Short decimals (at most 15 digits, no exponent) are read without the
// general conversion: every one must be the double from_chars gives, sign,
// leading zeros and long fractions included.
TEST(JsonFastPath, ShortDecimalsReadAsFromChars) {
  std::mt19937_64 rng(2024);
  std::string text = "[";
  std::vector<std::string> numbers;
  for (int i = 0; i < 20000; ++i) {
    std::string n = rng() % 3 == 0 ? "-" : "";
    const std::size_t int_digits = 1 + rng() % 16;
    const std::size_t frac_digits = 1 + rng() % 17;
    if (rng() % 4 == 0) {
      n += '0';
    } else {
      n += static_cast<char>('1' + rng() % 9);
      for (std::size_t k = 1; k < int_digits; ++k) n += static_cast<char>('0' + rng() % 10);
    }
    n += '.';
    for (std::size_t k = 0; k < frac_digits; ++k) n += static_cast<char>('0' + (rng() % 5 == 0 ? 0 : rng() % 10));
    numbers.push_back(n);
    if (i) text += ',';
    text += n;
  }
  text += "]";
  auto v = parse(text);
  ASSERT_TRUE(v) << v.error().text();
  const Value::Array& got = v->as_array();
  ASSERT_EQ(got.size(), numbers.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    double want = 0;
    const auto [ptr, ec] = std::from_chars(numbers[i].data(), numbers[i].data() + numbers[i].size(), want);
    ASSERT_EQ(ec, std::errc()) << numbers[i];
    ASSERT_EQ(got[i].kind(), ValueKind::Float) << numbers[i];
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got[i].as_float()), std::bit_cast<std::uint64_t>(want)) << numbers[i];
  }
}

TEST(JsonFastPath, FaultsInDeferredArraysMatchTheWholeParse) {
  for (const std::string& bad : bad_elements()) {
    for (std::size_t pad = 0; pad < 9; ++pad) {
      // The fault after good elements, and alone.
      for (const std::vector<std::string>& elements :
           {std::vector<std::string>{R"({"row":1,"input":"text"})", bad}, std::vector<std::string>{bad}}) {
        const std::string text = wrap(elements, pad);
        auto whole = parse(text);
        auto deferred = parse(text, kListKey);
        ASSERT_FALSE(whole) << text;
        ASSERT_FALSE(deferred) << text;
        EXPECT_EQ(deferred.error().text(), whole.error().text()) << text;
      }
    }
  }
}

// A string shifted by a plain prefix decodes to the prefix and the same
// text, and fails with the same message one column further per byte.
TEST(JsonFastPath, StringScanningAtEveryOffset) {
  const char* bodies[] = {"", "ab", "\\\"", "\\u00e9", "\\ud83d\\ude00", "\xc3\xa9", "\\x", "\x1f", "\xff",
                          "\xc3(", "\\ud800x"};
  for (const char* body : bodies) {
    auto reference = parse(std::string("\"") + body + "\"");
    for (std::size_t shift = 1; shift < 20; ++shift) {
      const std::string prefix(shift, 'p');
      auto shifted = parse("\"" + prefix + body + "\"");
      ASSERT_EQ(shifted.has_value(), reference.has_value()) << body << " " << shift;
      if (reference) {
        EXPECT_EQ(shifted->as_string(), prefix + reference->as_string()) << body << " " << shift;
      } else {
        EXPECT_EQ(shifted.error().message, reference.error().message) << body << " " << shift;
        ASSERT_TRUE(shifted.error().position && reference.error().position);
        EXPECT_EQ(shifted.error().position->column, reference.error().position->column + shift) << body;
      }
    }
  }
}

// Arrays long enough to be listed: found again through the index at the
// same span and count as a scan finds them, at every level elements defer.
TEST(JsonFastPath, IndexedArraysMatchTheScan) {
  std::string inner = "[";
  for (int i = 0; i < 1500; ++i) inner += (i ? ",\"]" : "\"]") + std::to_string(i) + "\"";
  inner += "]";
  ASSERT_GE(inner.size(), ArrayIndex::kIndexedBytes);
  const std::string text = R"({"list":[{"inner":)" + inner + R"(,"n":1},{"inner":[]},{"inner":)" + inner + "}]}";
  ArrayIndex index;
  auto root = parse(text, kListKey, &index);
  ASSERT_TRUE(root) << root.error().text();
  // The list and both long inner arrays are listed.
  EXPECT_EQ(index.spans.size(), 3u);
  constexpr std::array<std::string_view, 1> inner_key{"inner"};
  const DeferredSpan list = root->find("list")->as_deferred();
  EXPECT_EQ(list.count, 3u);
  ElementStream indexed(text, list, inner_key, &index);
  ElementStream scanned(text, list, inner_key);
  Value a, b;
  std::vector<std::uint32_t> counts;
  for (;;) {
    auto more_a = indexed.next(a);
    auto more_b = scanned.next(b);
    ASSERT_TRUE(more_a && more_b);
    ASSERT_EQ(*more_a, *more_b);
    if (!*more_a) break;
    const DeferredSpan sa = a.find("inner")->as_deferred();
    EXPECT_EQ(sa, b.find("inner")->as_deferred());
    EXPECT_EQ(a, b);
    counts.push_back(sa.count);
  }
  EXPECT_EQ(counts, (std::vector<std::uint32_t>{1500, 0, 1500}));
}

}  // namespace
}  // namespace codec::json
