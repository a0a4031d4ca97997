// LineStamps: the last stamp of each column (or each row) of every sheet
// touched since the last clear, in one flat open-addressed table. A touched
// line costs one slot (about 16 to 36 bytes) and no allocation of its own,
// so an edit that changes the values of a hundred thousand rows writes into
// a few growing arrays rather than making as many map nodes, and a few lines
// touched on many sheets or far apart cost no more than their slots. A line
// without a slot has the base stamp (stamps given out are never 0).
#pragma once

#include <cstdint>

#include "engine_formula/graph/flat_map.h"
#include "engine_formula/value/coord.h"

namespace engine_formula::engine {

class LineStamps {
 public:
  // A line of a sheet as one word. The line is in the high half: the table
  // keeps runs of eight consecutive values of it in one group of slots, so
  // touching neighbouring lines touches neighbouring slots.
  static std::uint64_t key(SheetId sheet, std::uint32_t line) noexcept {
    return (std::uint64_t{line} << 32) | sheet.id;
  }
  // The line's stamp, 0 when it has none of its own.
  std::uint64_t get(SheetId sheet, std::uint32_t line) const noexcept {
    const auto it = stamps_.find(key(sheet, line));
    return it == stamps_.end() ? 0 : it->second;
  }
  // The line's slot, made (0) when missing.
  std::uint64_t& at(SheetId sheet, std::uint32_t line) { return at(key(sheet, line)); }
  std::uint64_t& at(std::uint64_t line_key) { return stamps_[line_key]; }
  // Every line back to the base stamp; the table is freed.
  void clear() noexcept { stamps_ = graph::FlatMap<std::uint64_t, std::uint64_t>(); }

 private:
  graph::FlatMap<std::uint64_t, std::uint64_t> stamps_;
};

}  // namespace engine_formula::engine
