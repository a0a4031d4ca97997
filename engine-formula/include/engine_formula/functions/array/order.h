// The value ordering of the array functions, the stable row sort built on it,
// the search for distinct rows, and the number lists of index arguments.
#pragma once

#include <compare>
#include <cstddef>
#include <expected>
#include <vector>

#include "engine_formula/functions/array/grid.h"
#include "engine_formula/functions/function.h"

namespace engine_formula::functions::array {

// Numbers, then texts (by their full upper-case mapping, so case never
// matters), then booleans, then errors (all equal; arrays rank with them);
// `descending` reverses that, but Empty comes after everything either way.
std::weak_ordering sort_cmp(const Value& a, const Value& b, bool descending);

// Equality of UNIQUE: same kind, equal under sort_cmp, and the same error
// kind for two errors (Empty equals only Empty).
bool same_distinct(const Value& a, const Value& b);

// One sort key: one value per row of the grid being sorted.
struct SortKey {
  std::vector<const Value*> values;
  bool descending = false;
};

// Row numbers 0..rows-1 stably sorted by the keys in order (the first key
// that differs decides); every key has `rows` values.
std::vector<std::size_t> sorted_rows(std::size_t rows, const std::vector<SortKey>& keys);

// A distinct row: where it first occurs and how often it occurs.
struct Distinct {
  std::size_t first = 0;
  std::size_t count = 0;
};

// The distinct rows of the grid under same_distinct column by column, in
// order of first occurrence. Rows are hashed, so the work grows with the
// grid, not with its square.
std::vector<Distinct> distinct_rows(const Grid& grid);

// The argument read as a grid, every element converted to a number in
// row-major order (text that is no number gives "#VALUE!", Empty 0, an error
// value its error; the first failure ends the reading).
[[nodiscard]] std::expected<std::vector<double>, ErrorKind> numbers(const CallContext& ctx,
                                                                    const Expr& arg);

}  // namespace engine_formula::functions::array
