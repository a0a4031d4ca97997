// Lifting rules: which argument positions of a scalar function are repeated
// element by element when an array or a multi-cell range is given there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace engine_formula {

struct Lift {
  enum class Kind : std::uint8_t { All, Only, From, First };
  Kind kind = Kind::All;
  std::span<const std::uint32_t> positions;  // Only
  std::uint32_t from = 0;                    // From

  bool lifts(std::size_t position) const noexcept;
};

namespace lift {
// The rule of a function, name compared with a-z upper-cased; none for a
// function that is not lifted. The table is built once, then only read.
std::optional<Lift> lift_spec(std::string_view name);
// Number of functions with a rule.
std::size_t spec_count();
}  // namespace lift

}  // namespace engine_formula
