// Moving a cell's input by an offset, as a copy of the cell reads it: fill,
// paste and Go To Special's difference kinds share this one rewriting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace calc_core::fill {

// The input of a copy of the cell moved by the offsets: a formula's relative
// references move and it is printed back canonically; any other input, a
// formula that does not parse, and offsets (0, 0) give the input unchanged.
std::string shift_input(std::string_view input, std::int64_t drow, std::int64_t dcol);

}  // namespace calc_core::fill
