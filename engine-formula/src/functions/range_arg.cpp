// RangeArg access and the RangeValues iterator.
#include "engine_formula/functions/range_arg.h"

#include <algorithm>

#include "engine_formula/eval/provider.h"

namespace engine_formula {

// Walks the values of a cell range or an in-memory array row by row, and gives RangeArg its access
// by position. next() visits every cell, while next_stored() uses bulk reads to visit only stored
// ones; they share one position, so calls can be mixed. An array is kept alive by its shared
// pointer, but a range holds a plain pointer to its provider, which must outlive the iterator. A
// null or empty array yields nothing.
RangeValues RangeValues::array(std::shared_ptr<const Array> array) {
  RangeValues it;
  it.done_ = !array || array->empty();
  it.array_ = std::move(array);
  return it;
}

RangeValues RangeValues::range(const RangeRef& range, const CellProvider& provider) {
  RangeValues it;
  it.provider_ = &provider;
  it.range_ = range;
  it.row_ = range.r0;
  it.col_ = range.c0;
  // A range whose end lies before its start yields nothing.
  it.done_ = range.r1 < range.r0 || range.c1 < range.c0;
  return it;
}

void RangeValues::advance() noexcept {
  if (col_ < range_.c1) {
    ++col_;
  } else if (row_ < range_.r1) {
    col_ = range_.c0;
    ++row_;
  } else {
    done_ = true;
  }
}

const Value* RangeValues::next() {
  if (done_) return nullptr;
  if (array_) {
    const Value* v = &array_->data()[index_++];
    // Set along with the last element, so the following call returns null without touching the
    // array.
    done_ = index_ >= array_->size();
    return v;
  }
  // Whatever was read ahead is read again cell by cell.
  buffered_ = taken_ = 0;
  const Value* v = &provider_->value(CellCoord{range_.sheet, row_, col_});
  advance();
  return v;
}

const Value* RangeValues::next_stored() {
  // An array has no gaps to skip, so each of its elements counts as stored.
  if (done_ || array_) return next();
  if (taken_ == buffered_) {
    // Carries on where the last bulk read stopped, unless next() has read
    // cell by cell since.
    if (buffered_ == 0) ahead_ = CellCoord{range_.sheet, row_, col_};
    // The start may already lie past the range after the last bulk read; that counts as nothing
    // left.
    const std::size_t n = range_.contains(ahead_) ? provider_->read_stored(range_, ahead_, buffer_) : 0;
    buffered_ = static_cast<std::uint8_t>(std::min(n, kBuffer));
    taken_ = 0;
    if (buffered_ == 0) {
      done_ = true;
      return nullptr;
    }
  }
  const StoredValue& at = buffer_[taken_++];
  // Puts the shared position just behind this cell, so a following next() goes on from there even
  // though more cells were read ahead.
  row_ = at.row;
  col_ = at.col;
  advance();
  return at.value;
}

std::uint64_t RangeArg::rows() const noexcept {
  if (const Range* r = if_range()) return r->range.row_count();
  return std::get<Array>(v_).array ? std::get<Array>(v_).array->rows() : 0;
}

std::uint64_t RangeArg::cols() const noexcept {
  if (const Range* r = if_range()) return r->range.col_count();
  return std::get<Array>(v_).array ? std::get<Array>(v_).array->cols() : 0;
}

const Value* RangeArg::at(std::uint64_t row, std::uint64_t col) const {
  // Also covers a missing array, whose size is 0, before it is dereferenced below.
  if (row >= rows() || col >= cols()) return nullptr;
  if (const Range* r = if_range()) {
    return &r->provider->value(CellCoord{r->range.sheet, static_cast<std::uint32_t>(r->range.r0 + row),
                                         static_cast<std::uint32_t>(r->range.c0 + col)});
  }
  return &std::get<Array>(v_).array->at(row, col);
}

std::optional<Value> RangeArg::get(std::uint64_t row, std::uint64_t col) const {
  const Value* v = at(row, col);
  if (!v) return std::nullopt;
  return *v;
}

RangeValues RangeArg::values() const {
  if (const Range* r = if_range()) {
    // Only the clipped part is walked, so there may be fewer values than rows() * cols().
    const auto cut = clipped(r->range, *r->provider);
    if (!cut) return RangeValues();
    return RangeValues::range(*cut, *r->provider);
  }
  return RangeValues::array(std::get<Array>(v_).array);
}

}  // namespace engine_formula
