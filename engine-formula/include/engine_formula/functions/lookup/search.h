// The searches of the lookup functions: search classes, wildcard patterns,
// the exact and the bisecting search over one row or column of a Table, and
// the linear search with next-smaller and next-larger matching of XMATCH and
// XLOOKUP. Exact searches over a sheet column or row go through a per-thread
// index that is reused while the provider's stamp of that line stays the same.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine_formula/functions/lookup/table.h"
#include "engine_formula/value/value.h"

namespace engine_formula::functions::lookup {

namespace util {

// Only elements of the needle's class take part in a search.
enum class SearchClass : std::uint8_t { Number, Text, Bool, None };
SearchClass search_class(const Value& v) noexcept;

enum class FindMode : std::uint8_t {
  Exact,
  Ascending,   // the largest element not greater than the needle
  Descending,  // the smallest element not less than the needle
};
enum class Orientation : std::uint8_t {
  ByRows,     // element i at (i, 0)
  ByColumns,  // element i at (0, i)
};
// By rows when the table has exactly one column, else by columns.
Orientation orientation_of(const Table& table) noexcept;

// A compiled wildcard text: "*" any run, "?" any one character, "~" escapes
// the next character (a final "~" is itself); letter case is ignored.
class Pattern {
 public:
  static constexpr char32_t kAnyRun = 0x110000;
  static constexpr char32_t kAnyOne = 0x110001;

  explicit Pattern(std::string_view text);
  // Whether the whole text matches.
  bool is_match(std::string_view text) const;
  std::span<const char32_t> tokens() const noexcept { return tokens_; }

 private:
  std::vector<char32_t> tokens_;
};

// Whether an exact search for this text uses a pattern.
bool has_wildcards(std::string_view text) noexcept;

// The lookup value as searched: Empty becomes the Number 0, an array its
// top-left element.
Value prepare_needle(const Value& v);

// Whether an exact search for the (prepared) needle stops at this element:
// the same class and equal, or for a text needle with wildcards a text the
// pattern matches.
bool exact_hit(const Value& needle, const Value& element);

// The 0-based position of the element found among the first `count` along
// the orientation, or none. Exact: the first equal element (a text needle
// with "*", "?" or "~" matches as a pattern). Ascending and Descending: the
// bisection that steps over elements of other classes.
std::optional<std::uint64_t> find(const Value& needle, std::uint64_t count, const Table& table,
                                  FindMode mode, Orientation orientation);
// The same search element by element, without the index or the skipping of
// empty cells: the reference the fast paths are tested against.
std::optional<std::uint64_t> find_literal(const Value& needle, std::uint64_t count,
                                          const Table& table, FindMode mode,
                                          Orientation orientation);

}  // namespace util

namespace xmatch {

// The elements along the table's orientation: used rows of a column, used
// columns otherwise.
std::vector<Value> items(const util::Table& table);
// Why XMATCH and XLOOKUP refuse to search ("#VALUE!"): a match mode outside
// -1..3, a search mode outside -2..2 or 0, a two-dimensional table, a
// wildcard or regular-expression match under binary search, and for match
// mode 3 a needle that is no text or no valid regular expression.
std::optional<ErrorKind> mode_error(const Value& needle, std::int32_t match_mode,
                                    std::int32_t search_mode, bool two_dimensional);
// The position XMATCH finds in the list. Search modes 1 and -1 walk: exact
// pass in visiting order (match mode 2 matches texts as wildcard patterns,
// mode 3 texts in which the regular expression finds a match), then for mode
// -1 the greatest smaller and for mode 1 the least greater element, ties to
// the first visited. Search modes 2 and -2 bisect a line taken as sorted
// ascending or descending in the order numbers, texts, booleans (empty cells
// and errors stepped over): the first element of an equal run, else the
// neighbour on the asked side of where the needle would stand.
std::optional<std::uint64_t> locate(const Value& needle, std::span<const Value> items,
                                    std::int32_t match_mode, std::int32_t search_mode);
// locate over the table's items, answered from the line index where the
// table is a sheet column or row (same result, no copy of the line).
std::optional<std::uint64_t> locate_in(const Value& needle, const util::Table& table,
                                       std::int32_t match_mode, std::int32_t search_mode);

}  // namespace xmatch

}  // namespace engine_formula::functions::lookup
