// Sorting a range: the request (SortSpec), the ordering key of one cell under
// one sort level (SortValue), the comparisons every sorted list of the sort
// and filter area shares, and the stable ordering of a range's lines.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine_formula/value/value.h"
#include "model_sheet/sortfilter/sort_state.h"

namespace model_sheet::sortfilter {

// The most keys one sort takes: the key matrix holds lines x keys values.
inline constexpr std::size_t kMaxSortKeys = 64;

// One sort request. Keys name absolute sheet columns (rows when `columns`),
// highest priority first; `has_header` keeps the first line out of the sort.
struct SortSpec {
  std::vector<SortKey> keys;
  bool has_header = false;
  bool case_sensitive = false;
  bool columns = false;
};

namespace sort_value {
struct Listed {
  std::uint32_t position = 0;  // in the key's custom list
  friend bool operator==(const Listed&, const Listed&) = default;
};
struct Number {
  double value = 0;
  friend bool operator==(const Number&, const Number&) = default;
};
struct Text {
  std::string text;
  friend bool operator==(const Text&, const Text&) = default;
};
struct Bool {
  bool value = false;
  friend bool operator==(const Bool&, const Bool&) = default;
};
struct Error {
  friend bool operator==(const Error&, const Error&) = default;
};
struct Blank {
  friend bool operator==(const Blank&, const Blank&) = default;
};
}  // namespace sort_value

// The ordering key of one cell under one key; the alternatives' order is
// their kind rank (Listed first, Blank last).
struct SortValue : std::variant<sort_value::Listed, sort_value::Number, sort_value::Text,
                                sort_value::Bool, sort_value::Error, sort_value::Blank> {
  using variant::variant;
  using Listed = sort_value::Listed;
  using Number = sort_value::Number;
  using Text = sort_value::Text;
  using Bool = sort_value::Bool;
  using Error = sort_value::Error;
  using Blank = sort_value::Blank;

  // The value (an array by its top-left element) under the kind: Numbers
  // reads number-like texts as numbers, Text shows numbers in General form.
  static SortValue of(const engine_formula::Value& v, SortKind kind);
};

// The key of a values key: the position of the first custom-list entry equal
// to the value's text (both lower-cased code point by code point), else
// SortValue::of under the key's kind. Errors never match an entry.
SortValue value_key(const SortKey& key, const engine_formula::Value& v);

// Texts lower-cased code point by code point with no context rules, then by
// code point, a proper prefix first; when equal and case-sensitive, the first
// position where one is lower case and the other upper case puts the lower
// case first.
std::weak_ordering compare_text(std::string_view a, std::string_view b, bool case_sensitive);

// Blanks last in both directions; then by kind rank, and within a kind by
// value (numbers that do not compare, such as NaN, are equal; all errors are
// equal); `ascending` false reverses everything but the blank rule.
std::weak_ordering compare_for_sort(const SortValue& a, const SortValue& b, bool ascending,
                                    bool case_sensitive);

// The key matrix: one row of values per line, one value per key.
using KeyMatrix = std::vector<std::vector<SortValue>>;

// The stable order of the lines: position k receives line order[k]. Lines
// equal on every key keep their relative order. Each row of `matrix` holds
// one value per key.
std::vector<std::uint32_t> order_of(const KeyMatrix& matrix, std::span<const SortKey> keys,
                                    bool case_sensitive);
// The same over one flat list of the rows in turn: line i's values are
// values[i * keys.size()] onwards, one per key (no list per line to make).
std::vector<std::uint32_t> order_of(std::span<const SortValue> values, std::span<const SortKey> keys,
                                    bool case_sensitive);

}  // namespace model_sheet::sortfilter

namespace model_sheet {
using sortfilter::SortSpec;
using sortfilter::SortValue;
}  // namespace model_sheet
