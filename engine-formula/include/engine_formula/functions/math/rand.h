// The process-wide random source behind RAND, RANDBETWEEN and RANDARRAY: a
// counter advanced atomically by every draw, mixed with the evaluation's
// clock (SplitMix64's finaliser).
#pragma once

#include <cstdint>

namespace engine_formula {
class CallContext;
}

namespace engine_formula::functions::math::rand {

// The counter's value at program start and its step per draw.
inline constexpr std::uint64_t kIncrement = 0x9E3779B97F4A7C15;

// One draw: a number u with 0 <= u < 1, a multiple of 2^-53. Advances the
// counter by kIncrement (safe from any thread) and reads the context's clock.
double next_unit(const CallContext& ctx);

// The draw for one previous counter value and one clock reading; the same
// inputs always give the same number.
double unit_from(std::uint64_t counter, double clock) noexcept;

// The counter as it stands. Tests read it, and set it to replay a sequence
// under a fixed clock; the program itself never sets it.
std::uint64_t state() noexcept;
void set_state(std::uint64_t counter) noexcept;

}  // namespace engine_formula::functions::math::rand
