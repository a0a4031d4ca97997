#pragma once

// A printable program's text written straight into the caller's buffer (a
// reply being written), with no string of its own: print_steps in place.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine_formula/eval/simple_program.h"

namespace engine_formula::eval {

// At least as many bytes as print_steps(steps, row, col) gives at any
// cell, without printing: printable steps only.
std::size_t printed_size_most(std::span<const SimpleStep> steps) noexcept;
// print_steps(steps, row, col) written at `at`, into `room` bytes of at
// least printed_size_most(steps): the end of the text. Its bytes need no
// escape in a JSON string and never begin a call.
char* print_steps_at(std::span<const SimpleStep> steps, std::uint32_t row, std::uint32_t col, char* at,
                     std::size_t room) noexcept;

}  // namespace engine_formula::eval
