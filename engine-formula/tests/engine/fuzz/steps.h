// Shared by the engine fuzz targets: how an input becomes a sequence of edit
// steps, and the checks that hold after every step whatever the target edits.
// The step decoding is what the saved corpora were written against: a change
// here changes what every saved input means.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "engine_formula/engine/engine.h"

namespace engine_formula::fuzz {

// A broken invariant aborts, which the fuzzer and the replay both report.
inline void require(bool ok) {
  if (!ok) std::abort();
}

// A report lists each changed cell once, in order.
inline void check_report(const Recalc& r) {
  require(std::is_sorted(r.changed.begin(), r.changed.end()));
  require(std::adjacent_find(r.changed.begin(), r.changed.end()) == r.changed.end());
}

// Grows the used range of the stored cells met so far to hold cell.
inline void extend(std::optional<UsedRange>& used, const CellCoord& cell) {
  if (!used) used = UsedRange{cell.row, cell.col};
  used->last_row = std::max(used->last_row, cell.row);
  used->last_col = std::max(used->last_col, cell.col);
}

// One line of the input: the operation byte, the byte that picks the cell
// (each target maps it to its own cells) and the rest of the line.
struct Step {
  std::uint8_t op;
  std::uint8_t cell;
  std::string_view text;
};

// The input is read as lines split at '\n', at most kMaxLines of them; a line
// shorter than two bytes counts towards the limit but is no step.
inline constexpr int kMaxLines = 64;

template <class OnStep>
void for_each_step(const std::uint8_t* data, std::size_t size, OnStep&& on_step) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  int lines = 0;
  while (!rest.empty() && lines++ < kMaxLines) {
    const std::size_t nl = rest.find('\n');
    const std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    if (line.size() < 2) continue;
    on_step(Step{static_cast<std::uint8_t>(line[0]), static_cast<std::uint8_t>(line[1]), line.substr(2)});
  }
}

}  // namespace engine_formula::fuzz
