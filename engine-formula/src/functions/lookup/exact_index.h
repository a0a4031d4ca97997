// The exact-match index of the lookups: per thread, a few sheet columns and
// rows indexed by value (first and last position of each) or copied for
// bisection, reused while the provider's column or row stamp stays the same.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine_formula/functions/lookup/search.h"

namespace engine_formula::functions::lookup::exact_index {

struct Hit {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};

// The positions of elements equal to the needle (Number, Text or Bool, never
// a pattern) among the first `count` of the table's first column (searched
// by rows) or first row (by columns). None when the index cannot answer: an
// array, a provider without stamps for that line, or a line seen for the
// first time with this stamp (a single search is cheaper than building the
// index).
std::optional<std::optional<Hit>> lookup(const Value& needle, const util::Table& table,
                                         std::uint64_t count, util::Orientation orientation);

// The values of the table's searched line in order (Empty for empty
// cells), under the same conditions as lookup; empty when it cannot answer.
// Valid until the next call of lookup or snapshot on this thread.
std::span<const Value> snapshot(const util::Table& table, std::uint64_t count,
                                util::Orientation orientation);

// Forgets every index of this thread.
void clear() noexcept;

}  // namespace engine_formula::functions::lookup::exact_index
