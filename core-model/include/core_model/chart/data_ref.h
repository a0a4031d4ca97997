// Where chart data comes from: one data value (ChartValue) and a data
// reference (DataRef), either a reference formula with the values its cells
// last had or literal values, with their JSON forms.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "codec/json/record.h"
#include "core_model/json_forms.h"

namespace core_model::chart {

// One chart data value: a number, a text (kept as read: digits in a text stay
// a text) or a blank (an empty cell, a missing value). Equality is by kind
// and payload, numbers as doubles (NaN equals nothing, 0 equals -0).
struct ChartValue {
  struct Number {
    double value = 0.0;
    friend bool operator==(const Number&, const Number&) = default;
  };
  struct Text {
    std::string value;
    friend bool operator==(const Text&, const Text&) = default;
  };
  struct Blank {
    friend bool operator==(const Blank&, const Blank&) = default;
  };

  std::variant<Number, Text, Blank> value{Blank{}};

  // A number from outside: a value that is not finite is a blank, so no
  // record holds one.
  static ChartValue number(double d);
  static ChartValue text(std::string t) { return ChartValue{Text{std::move(t)}}; }
  static ChartValue blank() { return ChartValue{Blank{}}; }

  // `n` copies of `v` (empty for n = 0): a cache of n blanks that a file
  // reader then fills point by point.
  static std::vector<ChartValue> from_elem(const ChartValue& v, std::size_t n);

  const double* as_number() const noexcept;
  const std::string* as_text() const noexcept;
  bool is_blank() const noexcept { return std::holds_alternative<Blank>(value); }

  friend bool operator==(const ChartValue&, const ChartValue&) = default;
};

// A list of chart values held by its length and the values that are not
// blank, by ascending index: a cache that declares a million points and
// holds three costs three. It reads as the dense list (an index without a
// value is a blank), and two lists with the same entries are equal however
// they were built. `dense()` builds the dense form for a user that needs one.
class ChartValues {
 public:
  struct Point {
    std::size_t index = 0;
    ChartValue value;
    friend bool operator==(const Point&, const Point&) = default;
  };

  // Walks every index in order, blanks included.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ChartValue;
    using difference_type = std::ptrdiff_t;
    using pointer = const ChartValue*;
    using reference = const ChartValue&;

    const_iterator() = default;
    reference operator*() const noexcept;
    pointer operator->() const noexcept { return &**this; }
    const_iterator& operator++() noexcept;
    const_iterator operator++(int) noexcept {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) noexcept { return a.k_ == b.k_; }

   private:
    friend class ChartValues;
    const_iterator(const ChartValues* list, std::size_t k, std::size_t pos) : list_(list), k_(k), pos_(pos) {}
    const ChartValues* list_ = nullptr;
    std::size_t k_ = 0;
    std::size_t pos_ = 0;
  };
  using value_type = ChartValue;
  using iterator = const_iterator;

  ChartValues() = default;
  // The list of these values, blanks left implicit.
  ChartValues(std::vector<ChartValue> dense);  // NOLINT(google-explicit-constructor): a dense list is one
  ChartValues(std::initializer_list<ChartValue> dense);
  // `size` blanks.
  static ChartValues blanks(std::size_t size) {
    ChartValues out;
    out.size_ = size;
    return out;
  }
  // A list of `size` entries from `points` in any order: a later point for
  // the same index replaces an earlier one; blanks and indexes at or past
  // `size` are left out.
  static ChartValues from_points(std::size_t size, std::vector<Point> points);

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  // The entry at `k` (a blank when none is held; `k` < size()).
  const ChartValue& operator[](std::size_t k) const noexcept;
  const ChartValue& back() const noexcept { return (*this)[size_ - 1]; }
  const_iterator begin() const noexcept { return const_iterator(this, 0, 0); }
  const_iterator end() const noexcept { return const_iterator(this, size_, points_.size()); }
  // The entries that are not blank, by ascending index.
  std::span<const Point> points() const noexcept { return points_; }

  // Sets entry `k` (`k` < size()); a blank drops what was held there.
  void set(std::size_t k, ChartValue v);
  void push_back(ChartValue v);
  // Cuts or extends (with blanks) to `size` entries.
  void resize(std::size_t size);
  std::vector<ChartValue> dense() const;

  friend bool operator==(const ChartValues&, const ChartValues&) = default;
  friend void repair_non_finite(ChartValues& values) noexcept;

 private:
  std::size_t size_ = 0;
  std::vector<Point> points_;
};

// A chart data source. `Ref::formula` is reference text as chart parts hold
// it (no leading "=", normally sheet-qualified and absolute; "#REF!" once its
// sheet is gone), stored unchanged; `Ref::cache` is what its cells last gave,
// absent when unknown, and differs from a present empty cache. `Literal`
// holds data with no cells behind it. Lists have no length limit here; they
// are held sparsely, so a length read from a file costs nothing until a
// user asks for the dense form.
//
// `Ref::outer_levels` is present for categories in levels: a rectangle
// whose last column (or last row, when it is wider than tall) holds the
// labels and the lines before it the groups around them (category_levels).
// Its `cache` then holds the labels and `outer_levels` the groups' caches,
// nearest first (none known: empty).
struct DataRef {
  struct Ref {
    std::string formula;
    std::optional<ChartValues> cache;
    std::optional<std::vector<ChartValues>> outer_levels;
    bool is_multi_level() const noexcept { return outer_levels.has_value(); }
    friend bool operator==(const Ref&, const Ref&) = default;
  };
  struct Literal {
    ChartValues values;
    friend bool operator==(const Literal&, const Literal&) = default;
  };

  std::variant<Ref, Literal> value;

  static DataRef ref(std::string formula, std::optional<ChartValues> cache = std::nullopt) {
    return DataRef{Ref{std::move(formula), std::move(cache), std::nullopt}};
  }
  static DataRef literal(ChartValues values) { return DataRef{Literal{std::move(values)}}; }

  const Ref* as_ref() const noexcept { return std::get_if<Ref>(&value); }
  Ref* as_ref() noexcept { return std::get_if<Ref>(&value); }
  const Literal* as_literal() const noexcept { return std::get_if<Literal>(&value); }

  // The sheet a reference names is gone: `current` (its cells' values, when
  // they could still be resolved) replaces the cache, which otherwise stays,
  // and the formula becomes "#REF!", so the cache is its only data from then
  // on. A literal is left as it is.
  void break_reference(std::optional<std::vector<ChartValue>> current);

  friend bool operator==(const DataRef&, const DataRef&) = default;
};

// The levels of categories in levels, labels first, from the cells of
// their rectangle given row by row, `width` to a row: each column, the last
// first, when the rectangle is at least as tall as it is wide, else each
// row, the last first. Empty for no cells or no width.
template <class Cell>
std::vector<std::vector<Cell>> category_levels(const std::vector<Cell>& cells, std::size_t width) {
  std::vector<std::vector<Cell>> out;
  if (width == 0 || cells.empty()) return out;
  const std::size_t height = (cells.size() + width - 1) / width;
  const bool by_columns = height >= width;
  const std::size_t levels = by_columns ? width : height;
  const std::size_t length = by_columns ? height : width;
  out.resize(levels);
  for (std::size_t level = 0; level < levels; ++level) {
    const std::size_t line = levels - 1 - level;
    out[level].reserve(length);
    for (std::size_t k = 0; k < length; ++k) {
      const std::size_t at = by_columns ? k * width + line : line * width + k;
      if (at < cells.size()) out[level].push_back(cells[at]);
    }
  }
  return out;
}

// Turns every non-finite number into a blank.
void repair_non_finite(ChartValue& v) noexcept;
void repair_non_finite(std::vector<ChartValue>& values) noexcept;
void repair_non_finite(ChartValues& values) noexcept;
void repair_non_finite(DataRef& ref) noexcept;

// Diagnostic text naming the kinds and fields ("DataRef::Ref { formula: ...").
std::string debug_text(const ChartValue& v);
std::string debug_text(const ChartValues& values);
std::string debug_text(const DataRef& ref);

// JSON forms. A value carries no tag: a number (an integer read as the
// nearest double) is Number, a string Text, null Blank; anything else fails
// with "data did not match any variant of untagged enum ChartValue". A
// non-finite Number is written null. A reference is {"type":"ref",
// "formula":…,"cache":[…],"outerLevels":[[…]]} ("cache" and "outerLevels"
// left out when absent, [] kept) or
// {"type":"literal","values":[…]}; "type" may stand anywhere, or
// ["ref", formula, cache] / ["literal", values]. A list of values is the
// dense array, blanks as null.

namespace detail {
[[nodiscard]] codec::json::Status read_chart_value(const codec::json::Reader& r, const codec::json::Value& v,
                                                   ChartValue& out);
void write_chart_value(codec::json::Writer& w, const ChartValue& v);
[[nodiscard]] codec::json::Status read_chart_values(const codec::json::Reader& r, const codec::json::Value& v,
                                                    ChartValues& out);
void write_chart_values(codec::json::Writer& w, const ChartValues& v);
}  // namespace detail

constexpr auto json_description(codec::json::type_t<ChartValue>) {
  return codec::json::custom<ChartValue>("untagged enum ChartValue", detail::read_chart_value,
                                         detail::write_chart_value);
}

constexpr auto json_description(codec::json::type_t<ChartValues>) {
  return codec::json::custom<ChartValues>("a sequence", detail::read_chart_values, detail::write_chart_values);
}

constexpr auto json_description(codec::json::type_t<DataRef::Ref>) {
  using namespace codec::json;
  return members("DataRef::Ref", required("formula", &DataRef::Ref::formula),
                 optional_trailing("cache", &DataRef::Ref::cache).skip_if_empty(),
                 optional_trailing("outerLevels", &DataRef::Ref::outer_levels).skip_if_empty());
}

constexpr auto json_description(codec::json::type_t<DataRef::Literal>) {
  using namespace codec::json;
  return members("DataRef::Literal", required("values", &DataRef::Literal::values));
}

constexpr auto json_description(codec::json::type_t<DataRef>) {
  using namespace codec::json;
  return json_forms::variant_member(&DataRef::value,
                                    tagged<decltype(DataRef::value)>("DataRef", "type", alt<DataRef::Ref>("ref"),
                                                                     alt<DataRef::Literal>("literal")));
}

}  // namespace core_model::chart
