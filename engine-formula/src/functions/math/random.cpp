// The shared random counter, its draw, and RAND and RANDBETWEEN, which take
// their randomness from the draw alone.
#include "engine_formula/functions/math/rand.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>

#include "args.h"
#include "random.h"

namespace engine_formula::functions::math {

namespace rand {

namespace {
// Constant-initialised, so a draw during static initialisation elsewhere
// still sees the start value.
constinit std::atomic<std::uint64_t> g_counter{kIncrement};
}  // namespace

double unit_from(std::uint64_t counter, double clock) noexcept {
  std::uint64_t z = counter ^ std::rotl(std::bit_cast<std::uint64_t>(clock), 17);
  z ^= z >> 30;
  z *= 0xBF58476D1CE4E5B9;
  z ^= z >> 27;
  z *= 0x94D049BB133111EB;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1p-53;
}

double next_unit(const CallContext& ctx) {
  // Sequentially consistent, so draws from several threads never share a
  // counter value.
  const std::uint64_t s = g_counter.fetch_add(kIncrement);
  return unit_from(s, ctx.context().clock());
}

std::uint64_t state() noexcept { return g_counter.load(); }

void set_state(std::uint64_t counter) noexcept { g_counter.store(counter); }

}  // namespace rand

// RAND()
Value rand_(Args, const CallContext& ctx) { return Value::number(rand::next_unit(ctx)); }

// RANDBETWEEN(bottom, top): bottom is rounded up and top down; no draw is
// made when nothing lies between them.
Value randbetween(Args args, const CallContext& ctx) {
  return map2(args, ctx, [&](double bottom, double top) {
    const double lo = std::ceil(bottom);
    const double hi = std::floor(top);
    if (lo > hi) return Value::from_error(ErrorKind::Num);
    const double u = rand::next_unit(ctx);
    const double count = hi - lo + 1;
    // An overflowing count would otherwise be clamped to hi on every draw.
    if (!std::isfinite(count)) return Value::from_error(ErrorKind::Num);
    // u * count may round up to count itself.
    return number_result(std::min(std::floor(u * count) + lo, hi));
  });
}

}  // namespace engine_formula::functions::math
