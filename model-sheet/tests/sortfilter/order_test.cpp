// The ordering of sort keys: a value's key under each kind and custom list,
// the comparison of texts and keys, and the stable order of lines, checked
// against a plain insertion sort on random matrices.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine_formula/value/text.h"
#include "model_sheet/sortfilter/sort.h"

namespace model_sheet::sortfilter {
namespace {

using engine_formula::ErrorKind;
using engine_formula::Value;

Value num(double x) { return Value::number(x); }
Value txt(const char* s) { return Value::from_text(s); }

std::string shown(const SortValue& v) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, SortValue::Listed>) return "L" + std::to_string(x.position);
        if constexpr (std::is_same_v<T, SortValue::Number>) return "N" + std::to_string(x.value);
        if constexpr (std::is_same_v<T, SortValue::Text>) return "T" + x.text;
        if constexpr (std::is_same_v<T, SortValue::Bool>) return x.value ? "TRUE" : "FALSE";
        if constexpr (std::is_same_v<T, SortValue::Error>) return "ERR";
        return "BLANK";
      },
      static_cast<const SortValue::variant&>(v));
}

TEST(SortValueOf, EachKindOfValueUnderEachSortKind) {
  struct Case {
    Value value;
    SortKind kind;
    const char* key;
  };
  const Case kCases[] = {
      {Value(), SortKind::Auto, "BLANK"},
      {Value(), SortKind::Text, "BLANK"},
      {num(9), SortKind::Auto, "N9.000000"},
      {num(9), SortKind::Numbers, "N9.000000"},
      {num(10), SortKind::Text, "T10"},
      {num(0.5), SortKind::Text, "T0.5"},
      {txt("10"), SortKind::Auto, "T10"},
      {txt("10"), SortKind::Numbers, "N10.000000"},
      {txt("1,000"), SortKind::Numbers, "N1000.000000"},
      {txt("x"), SortKind::Numbers, "Tx"},
      {Value::from_bool(true), SortKind::Text, "TRUE"},
      {Value::from_error(ErrorKind::Div0), SortKind::Numbers, "ERR"},
  };
  for (const Case& c : kCases) EXPECT_EQ(shown(SortValue::of(c.value, c.kind)), c.key) << c.value.debug();
}

TEST(ValueKey, CustomListsMatchByLowerCasedText) {
  SortKey key;
  key.custom_list = std::vector<std::string>{"High", "Medium", "Low", "5", "ΣΑΣ"};
  EXPECT_EQ(shown(value_key(key, txt("low"))), "L2");
  EXPECT_EQ(shown(value_key(key, txt("HIGH"))), "L0");
  EXPECT_EQ(shown(value_key(key, num(5))), "L3");  // by its General text
  // Each code point alone: the final sigma rule does not apply to either side.
  EXPECT_EQ(shown(value_key(key, txt("σασ"))), "L4");
  EXPECT_EQ(shown(value_key(key, txt("σας"))), "Tσας");
  EXPECT_EQ(shown(value_key(key, Value())), "BLANK");
  // An empty entry takes the blanks; an error never matches.
  key.custom_list->push_back("");
  key.custom_list->push_back("#DIV/0!");
  EXPECT_EQ(shown(value_key(key, Value())), "L5");
  EXPECT_EQ(shown(value_key(key, Value::from_error(ErrorKind::Div0))), "ERR");
}

TEST(CompareText, CaseFoldingThenLowerCaseFirst) {
  struct Case {
    const char* a;
    const char* b;
    bool case_sensitive;
    int expected;  // -1, 0, 1
  };
  const Case kCases[] = {
      {"apple", "Apple", false, 0},   {"apple", "Apple", true, -1}, {"Apple", "apple", true, 1},
      {"a10", "a9", false, -1},       {"ab", "abc", false, -1},     {"", "a", true, -1},
      {"", "", true, 0},              {"é", "f", false, 1},         {"É", "é", false, 0},
      {"É", "é", true, 1},            {"1a", "1A", true, -1},       {"Straße", "STRASSE", false, 1},
      {"ΣΑΣ", "σασ", false, 0},       {"Ab", "aB", true, 1},
  };
  for (const Case& c : kCases) {
    const std::weak_ordering o = compare_text(c.a, c.b, c.case_sensitive);
    const int got = o < 0 ? -1 : o > 0 ? 1 : 0;
    EXPECT_EQ(got, c.expected) << c.a << " vs " << c.b << " case " << c.case_sensitive;
  }
}

TEST(CompareText, AsciiFastPathMatchesTheFullMapping) {
  // Kelvin sign lower-cases to ASCII "k", dotted capital I to two code
  // points: the fast path must agree with lower-casing both texts whole.
  const char* pieces[] = {"a", "A", "k", "K", "\u212A", "\u00E9", "\u00C9", "\u0130", "i", "z", ""};
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    std::string a, b;
    for (int i = 0, n = static_cast<int>(rng() % 5); i < n; ++i) a += pieces[rng() % std::size(pieces)];
    for (int i = 0, n = static_cast<int>(rng() % 5); i < n; ++i) b += pieces[rng() % std::size(pieces)];
    const int literal = engine_formula::value::to_lower_full(a).compare(engine_formula::value::to_lower_full(b));
    const std::weak_ordering o = compare_text(a, b, false);
    ASSERT_EQ(o < 0, literal < 0) << a << " vs " << b;
    ASSERT_EQ(o == 0, literal == 0) << a << " vs " << b;
  }
}

std::vector<std::string> sorted_shown(std::vector<Value> values, bool ascending, SortKey key = {}) {
  key.ascending = ascending;
  KeyMatrix m;
  for (const Value& v : values) m.push_back({value_key(key, v)});
  const std::vector<std::uint32_t> order = order_of(m, std::span<const SortKey>(&key, 1), false);
  std::vector<std::string> out;
  for (std::uint32_t i : order) out.push_back(shown(m[i][0]));
  return out;
}

TEST(OrderOf, MixedKindsBothWays) {
  const std::vector<Value> values = {num(3), txt("b"), Value::from_bool(true), Value::from_error(ErrorKind::NA),
                                     Value(), txt("A"), num(1), Value::from_bool(false)};
  EXPECT_EQ(sorted_shown(values, true), (std::vector<std::string>{"N1.000000", "N3.000000", "TA", "Tb", "FALSE",
                                                                   "TRUE", "ERR", "BLANK"}));
  EXPECT_EQ(sorted_shown(values, false), (std::vector<std::string>{"ERR", "TRUE", "FALSE", "Tb", "TA",
                                                                    "N3.000000", "N1.000000", "BLANK"}));
}

TEST(OrderOf, CustomListBothWays) {
  SortKey key;
  key.custom_list = std::vector<std::string>{"High", "Medium", "Low"};
  const std::vector<Value> values = {txt("low"), txt("high"), txt("x"), num(5), Value()};
  EXPECT_EQ(sorted_shown(values, true, key), (std::vector<std::string>{"L0", "L2", "N5.000000", "Tx", "BLANK"}));
  EXPECT_EQ(sorted_shown(values, false, key), (std::vector<std::string>{"Tx", "N5.000000", "L2", "L0", "BLANK"}));
}

TEST(OrderOf, NotANumberKeepsTheSortWithinBounds) {
  // A NaN is "equal" to every number: no strict weak order, yet the sort
  // must stay stable and in bounds (the sanitizers watch).
  KeyMatrix m;
  for (int i = 0; i < 2000; ++i)
    m.push_back({i % 7 == 0 ? SortValue(SortValue::Number{std::nan("")}) : SortValue(SortValue::Number{double(i % 13)})});
  SortKey key;
  const std::vector<std::uint32_t> order = order_of(m, std::span<const SortKey>(&key, 1), false);
  std::vector<std::uint32_t> seen = order;
  std::sort(seen.begin(), seen.end());
  for (std::uint32_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], i);
}

// The literal stable sort: insertion, moving a line only past lines that
// compare greater.
std::vector<std::uint32_t> naive_order(const KeyMatrix& m, std::span<const SortKey> keys, bool cs) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t i = 0; i < m.size(); ++i) {
    std::size_t at = out.size();
    while (at > 0) {
      bool less = false;
      for (std::size_t k = 0; k < keys.size(); ++k) {
        const auto o = compare_for_sort(m[i][k], m[out[at - 1]][k], keys[k].ascending, cs);
        if (o != 0) {
          less = o < 0;
          break;
        }
      }
      if (!less) break;
      --at;
    }
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), i);
  }
  return out;
}

// Keys are compared as codes; -0 must stay equal to 0 and texts that fold
// alike must keep their order unless case decides.
TEST(OrderOf, CodedKeysKeepEqualValuesInOrder) {
  KeyMatrix m;
  for (double d : {0.0, -0.0, 0.0, -1.0}) m.push_back({SortValue(SortValue::Number{d})});
  std::vector<SortKey> keys(1);
  EXPECT_EQ(order_of(m, keys, false), (std::vector<std::uint32_t>{3, 0, 1, 2}));
  KeyMatrix t;
  for (const char* s : {"b", "B", "a", "A", "\u00e9", "\u00c9"}) t.push_back({SortValue(SortValue::Text{s})});
  EXPECT_EQ(order_of(t, keys, false), (std::vector<std::uint32_t>{2, 3, 0, 1, 4, 5}));
  EXPECT_EQ(order_of(t, keys, true), (std::vector<std::uint32_t>{2, 3, 0, 1, 4, 5}));
  keys[0].ascending = false;
  EXPECT_EQ(order_of(t, keys, true), (std::vector<std::uint32_t>{5, 4, 1, 0, 3, 2}));
}

TEST(OrderOf, MatchesANaiveStableSortOnRandomMatrices) {
  std::mt19937 rng(66);
  const char* texts[] = {"a", "A", "b", "B", "ab", "É", "é", ""};
  for (int round = 0; round < 200; ++round) {
    const std::size_t lines = rng() % 40, n_keys = 1 + rng() % 3;
    std::vector<SortKey> keys(n_keys);
    for (SortKey& k : keys) k.ascending = rng() % 2;
    KeyMatrix m(lines);
    for (auto& row : m)
      for (std::size_t k = 0; k < n_keys; ++k) {
        switch (rng() % 6) {
          // Built in place: moving a whole variant in trips a false
          // maybe-uninitialized warning of g++ 12.
          case 0: row.emplace_back(std::in_place_type<SortValue::Number>, double(rng() % 4)); break;
          case 1: row.emplace_back(std::in_place_type<SortValue::Text>, texts[rng() % 8]); break;
          case 2: row.emplace_back(std::in_place_type<SortValue::Bool>, rng() % 2 == 0); break;
          case 3: row.emplace_back(std::in_place_type<SortValue::Error>); break;
          case 4: row.emplace_back(std::in_place_type<SortValue::Listed>, std::uint32_t(rng() % 3)); break;
          default: row.emplace_back(std::in_place_type<SortValue::Blank>); break;
        }
      }
    const bool cs = rng() % 2;
    ASSERT_EQ(order_of(m, keys, cs), naive_order(m, keys, cs)) << "round " << round;
  }
}

// Long ranges whose key columns each hold one kind of value with blanks
// among them (the common sort, ordered by counting passes): the same order
// as the literal stable sort, in either direction, with negative numbers,
// -0 beside 0, many ties, texts that fold alike and the case deciding.
TEST(OrderOf, LongColumnsOfOneKindMatchANaiveStableSort) {
  std::mt19937 rng(130);
  const char* texts[] = {"a", "A", "b", "B", "ab", "\u00c9", "\u00e9", "", "z"};
  const double numbers[] = {0.0, -0.0, -1.5, 2.0, 1e300, -1e-300, 7.0, 123456.0};
  for (int round = 0; round < 24; ++round) {
    const std::size_t lines = 256 + rng() % 200, n_keys = 1 + rng() % 3;
    std::vector<SortKey> keys(n_keys);
    std::vector<int> kinds(n_keys);
    for (std::size_t k = 0; k < n_keys; ++k) {
      keys[k].ascending = rng() % 2;
      kinds[k] = static_cast<int>(rng() % 4);
    }
    KeyMatrix m(lines);
    for (auto& row : m)
      for (std::size_t k = 0; k < n_keys; ++k) {
        if (rng() % 9 == 0) {
          row.emplace_back(std::in_place_type<SortValue::Blank>);
          continue;
        }
        switch (kinds[k]) {
          case 0: row.emplace_back(std::in_place_type<SortValue::Number>, numbers[rng() % 8]); break;
          case 1: row.emplace_back(std::in_place_type<SortValue::Text>, texts[rng() % 9]); break;
          case 2: row.emplace_back(std::in_place_type<SortValue::Bool>, rng() % 2 == 0); break;
          default: row.emplace_back(std::in_place_type<SortValue::Listed>, std::uint32_t(rng() % 3)); break;
        }
      }
    const bool cs = rng() % 2;
    const std::vector<std::uint32_t> expected = naive_order(m, keys, cs);
    ASSERT_EQ(order_of(m, keys, cs), expected) << "round " << round;
    // The same rows as one flat list.
    std::vector<SortValue> flat;
    for (const auto& row : m) flat.insert(flat.end(), row.begin(), row.end());
    ASSERT_EQ(order_of(std::span<const SortValue>(flat), keys, cs), expected) << "round " << round;
  }
}

}  // namespace
}  // namespace model_sheet::sortfilter
