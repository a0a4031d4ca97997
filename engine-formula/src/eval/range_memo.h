// Results of computations over whole ranges, shared by the formulas of one
// recalculation: a sheet where a thousand formulas ask SUMIFS the same
// question of the same columns, or every row divides by SUM(A:A), computes
// each distinct question once.
//
// A kept result names what it was computed from: a kind (the function), the
// ranges it read and its scalar arguments exactly as given. It is answered
// again only while the provider stamps every column of those ranges with the
// stamp they had when it was kept; any write to such a column, a structural
// edit or a sheet change gives new stamps, so a result never outlives the
// values it describes. The memo is open only while a recalculation run holds
// a Scope, and is emptied when the outermost scope closes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine_formula/value/coord.h"
#include "engine_formula/value/value.h"

namespace engine_formula {
class CellProvider;
}

namespace engine_formula::eval::range_memo {

// The computations kept, each its own kind.
enum class Kind : std::uint32_t {
  Sum,
  Product,
  SumSq,
  Average,
  Min,
  Max,
  CountIf,
  SumIf,
  AverageIf,
  CountIfs,
  SumIfs,
  AverageIfs,
  MaxIfs,
  MinIfs,
};

// Opens the memo for one recalculation run; scopes nest.
class Scope {
 public:
  Scope() noexcept;
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
};

// What one result is computed from.
struct Key {
  Kind kind = Kind::Sum;
  std::vector<RangeRef> ranges;
  std::vector<Value> scalars;
};

// Whether results can be kept at all now (a run is open): callers skip
// building keys otherwise.
bool open() noexcept;

// The result kept for the key, when it is still valid.
std::optional<Value> find(const CellProvider& provider, const Key& key);
// find of the key {kind, {range}, {}}, without making the key: each formula
// of a column dividing by SUM(A:A) asks it once per recalculation.
std::optional<Value> find_range(const CellProvider& provider, Kind kind, const RangeRef& range);

// Keeps the result for the key when the memo is open, every column of its
// ranges is stamped and the key is small enough; otherwise does nothing.
void keep(const CellProvider& provider, Key key, const Value& result);

// Forgets every kept result of this thread.
void clear() noexcept;

}  // namespace engine_formula::eval::range_memo
