// RangeArg: a function argument read as a range on a sheet or as an array,
// and RangeValues, the iterator over its values row by row.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include "engine_formula/eval/provider.h"
#include "engine_formula/value/coord.h"
#include "engine_formula/value/value.h"

namespace engine_formula {


// Hands out values one at a time, row by row, left to right; a range reads
// each cell through the provider when it is reached. Pointers stay valid for
// the evaluation (cells) or while the iterator lives (arrays).
class RangeValues {
 public:
  // Exhausted from the start.
  RangeValues() = default;
  static RangeValues array(std::shared_ptr<const Array> array);
  // Over an ordered range as given (no clipping here).
  static RangeValues range(const RangeRef& range, const CellProvider& provider);

  // The next value, Empty cells included; null at the end.
  const Value* next();
  // The next value that may be non-empty: a range skips the gaps the
  // provider reports (CellProvider::next_stored). For readers that ignore
  // Empty anyway, such as sums; null at the end.
  const Value* next_stored();

 private:
  // Steps row_ and col_ to the next cell of the range, done_ past its end.
  void advance() noexcept;

  std::shared_ptr<const Array> array_;
  std::size_t index_ = 0;
  const CellProvider* provider_ = nullptr;
  RangeRef range_;
  std::uint32_t row_ = 0;
  std::uint32_t col_ = 0;
  bool done_ = true;
  // next_stored reads ahead in bulk (CellProvider::read_stored) from
  // `ahead_`; row_ and col_ stay just past the last value handed out, so
  // next() goes on from there.
  static constexpr std::size_t kBuffer = 32;
  std::array<StoredValue, kBuffer> buffer_;
  std::uint8_t buffered_ = 0;
  std::uint8_t taken_ = 0;
  CellCoord ahead_;
};

class RangeArg {
 public:
  struct Range {
    RangeRef range;
    const CellProvider* provider = nullptr;
  };
  struct Array {
    std::shared_ptr<const engine_formula::Array> array;
  };

  RangeArg(Range r) noexcept : v_(r) {}
  RangeArg(Array a) noexcept : v_(std::move(a)) {}

  const Range* if_range() const noexcept { return std::get_if<Range>(&v_); }
  const Array* if_array() const noexcept { return std::get_if<Array>(&v_); }

  // Full size: the array's, or the rectangle's (unclipped).
  std::uint64_t rows() const noexcept;
  std::uint64_t cols() const noexcept;

  // The element at that offset from the top-left corner, null outside.
  const Value* at(std::uint64_t row, std::uint64_t col) const;
  std::optional<Value> get(std::uint64_t row, std::uint64_t col) const;

  // Every value; whole columns and rows cut to the used range first (no
  // values at all when the sheet has none or the cut leaves nothing).
  RangeValues values() const;

 private:
  std::variant<Range, Array> v_;
};

}  // namespace engine_formula
